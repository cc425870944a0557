// The display's calls into the beam and to the host (see screen.h).
#include "machine/screen.h"

#include "config/ZXConfig.h"
#include "machine/beam.h"
#include "machine/cpu.h"
#include "machine/host.h"

int flashPhase;

void ScreenWrite(uint16_t address, uint8_t) {
    BeamBeforeStore(address & 0x3FFF, Tstates);
}

void AttrWrite(uint16_t address, uint8_t) {
    BeamBeforeStore(address & 0x3FFF, Tstates);
}

void ForceScreenRefresh() {
    BeamMarkAll();
}

void ShowFrame() {
    BeamTo(Tstates);
    if (BeamDrawn().Empty()) return;
    TheHost().DrawScreen(&FrameImage[0][0], BeamDrawn(), BeamDrawnBytes());
    BeamHandover();
}

void ScreenRefresh() {
    BeamDrawAll();
    ShowFrame();
}

void FrameEnd() {
    // The next frame is drawn when the host will be shown it.
    BeamFrameEnd(refreshInterval < 1 || (nInterrupts + 1) % refreshInterval == 0);
}

void DoFlashing() {
    if (!ZXConfig::smpConf->flashing) return;
    flashPhase ^= 1;
    BeamFlash();
}

void SetBorderColor(int color) {
    BeamBorder(color & 7, Tstates);
}

void ScreenSwitching() {
    BeamBeforeScreenSwitch(Tstates);
}
