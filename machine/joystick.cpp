#include "machine/joystick.h"

#include "config/ZXConfig.h"
#include "machine/cpu.h"
#include "machine/host.h"

std::atomic<uint8_t> JoystickKeys{0};

namespace {

// A key in the matrix: its half-row (0 for A8 .. 7 for A15) and bit.
struct MatrixKey {
    uint8_t row, bit;
};

// The keys a key-driven interface presses, in Kempston order: right, left,
// down, up, fire.
constexpr MatrixKey kSinclair1Keys[5] = {{4, 0x08}, {4, 0x10}, {4, 0x04}, {4, 0x02}, {4, 0x01}};
constexpr MatrixKey kSinclair2Keys[5] = {{3, 0x02}, {3, 0x01}, {3, 0x04}, {3, 0x08}, {3, 0x10}};
constexpr MatrixKey kCursorKeys[5] = {{4, 0x04}, {3, 0x10}, {4, 0x10}, {4, 0x08}, {4, 0x01}};

// The Fuller bits in Kempston order (active low on the port).
constexpr uint8_t kFullerBits[5] = {0x08, 0x04, 0x02, 0x01, 0x80};

// The host joystick's reading and the frame it was taken in.
uint8_t hostReading = 0;
int readingFrame = -1;

bool HostJoystickOn() {
    const ZXConfig* conf = ZXConfig::smpConf;
    return conf && conf->joystick;
}

// Once a frame, for the interfaces read through the keyboard port.
uint8_t HostJoystickThisFrame() {
    if (!HostJoystickOn()) return 0;
    if (readingFrame != nInterrupts) {
        hostReading = TheHost().ReadJoystick();
        readingFrame = nInterrupts;
    }
    return hostReading;
}

const MatrixKey* KeysOf(JoystickInterface type) {
    switch (type) {
    case kSinclair1: return kSinclair1Keys;
    case kSinclair2: return kSinclair2Keys;
    case kCursorJoystick: return kCursorKeys;
    default: return nullptr;
    }
}

} // namespace

JoystickInterface CurrentJoystickInterface() {
    const ZXConfig* conf = ZXConfig::smpConf;
    const int type = conf ? conf->joyInterface.load() : kNoJoystick;
    return type <= kNoJoystick || type > kFuller ? kNoJoystick : JoystickInterface(type);
}

uint8_t JoystickState() {
    const uint8_t host = HostJoystickOn() ? TheHost().ReadJoystick() : 0;
    return uint8_t((JoystickKeys.load(std::memory_order_relaxed) | host) & 0x1F);
}

bool JoystickPortRead(uint16_t port, uint8_t& value) {
    const JoystickInterface type = CurrentJoystickInterface();
    if (type == kKempston && !(port & 0x20)) {
        value = JoystickState();
        return true;
    }
    if (type == kFuller && (port & 0xFF) == 0x7F) {
        const uint8_t state = JoystickState();
        value = 0xFF;
        for (int i = 0; i < 5; ++i)
            if (state & (1u << i)) value &= uint8_t(~kFullerBits[i]);
        return true;
    }
    return false;
}

uint8_t JoystickKeyRows(unsigned lines) {
    const MatrixKey* keys = KeysOf(CurrentJoystickInterface());
    if (!keys) return 0xFF;
    const uint8_t state =
        uint8_t((JoystickKeys.load(std::memory_order_relaxed) | HostJoystickThisFrame()) & 0x1F);
    uint8_t result = 0xFF;
    for (int i = 0; i < 5; ++i)
        if ((state & (1u << i)) && !(lines & (1u << keys[i].row))) result &= uint8_t(~keys[i].bit);
    return result;
}

void JoystickNewFrame() {
    readingFrame = -1;
}
