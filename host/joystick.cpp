#include "host/joystick.h"

#include "config/ZXConfig.h"
#include "core/util.h"
#include "host/gamestick.h"

#include <algorithm>
#include <cerrno>

GameStick* pJoystick = nullptr;
bool joystickActive = false;

int InitJoy() {
    const ZXConfig* conf = ZXConfig::smpConf;
    pJoystick = new GameStick(conf ? conf->joyDev.c_str() : nullptr);
    if (pJoystick->opened) {
        joystickActive = true;
        OnQuit(quitJoy);
        return 0;
    }
    const int reason = errno; // the failed open's, not the clean-up's
    delete pJoystick;
    pJoystick = nullptr;
    errno = reason;
    if (conf && (conf->joystickAsked || ZXConfig::Verbose()))
        OrvMesg(MESG_WARNING_ERRNO, "joystick initialisation failure!");
    return -1;
}

int ReadJoy() {
    // Float like the deflections, so that a deflection exactly at the edge
    // of the dead zone compares equal and sets nothing. A dead zone is never
    // negative: one below zero would read the resting stick as up and left.
    const float t = float(std::max(ZXConfig::smpConf->tolerance, 0)) / 100.0f;
    if (!joystickActive) return 0;
    float x, y;
    pJoystick->GetPosition(x, y);
    int bits = 0;
    if (x < -t)
        bits |= 0x02; // left
    else if (x > t)
        bits |= 0x01; // right
    if (y < -t)
        bits |= 0x08; // up
    else if (y > t)
        bits |= 0x04; // down
    if (pJoystick->IsButtonPressed(3)) bits |= 0x10;
    return bits;
}

void quitJoy() {
    joystickActive = false;
    delete pJoystick;
    pJoystick = nullptr;
}
