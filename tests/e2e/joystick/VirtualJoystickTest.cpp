// A real host joystick through SDL2: a virtual joystick made with the
// kernel's uinput device drives the Kempston bits a Spectrum program reads.
// Machines without /dev/uinput (or without the right to use it, or where
// the event device does not appear) skip with the reason.
#include "core/os/os.h"
#include "host/joystick.h"
#include "host/kit/Joystick.h"
#include "machine/cpu.h"
#include "machine/mem.h"
#include "tests/support/Machine.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/uinput.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr const char* kName = "Qelo test joystick";

// A joystick with two axes and two buttons, alive while the object is.
class VirtualJoystick {
  public:
    // Each step that fails leaves its reason in mProblem and returns instead of throwing, so the
    // object still counts as constructed, its destructor cleans up, and the test can skip with
    // that reason.
    VirtualJoystick() {
        mFd = open("/dev/uinput", O_WRONLY | O_NONBLOCK);
        if (mFd < 0) {
            mProblem = std::string("/dev/uinput cannot be opened (") + std::strerror(errno) +
                       "): load the uinput module and allow access to it to run this test";
            return;
        }
        // Event types, keys and axes have to be declared before UI_DEV_CREATE; the kernel drops
        // events of kinds a device did not declare.
        ioctl(mFd, UI_SET_EVBIT, EV_KEY);
        ioctl(mFd, UI_SET_EVBIT, EV_ABS);
        ioctl(mFd, UI_SET_EVBIT, EV_SYN);
        ioctl(mFd, UI_SET_KEYBIT, BTN_TRIGGER);
        ioctl(mFd, UI_SET_KEYBIT, BTN_THUMB);
        for (int axis : {ABS_X, ABS_Y}) {
            ioctl(mFd, UI_SET_ABSBIT, axis);
            uinput_abs_setup abs = {};
            abs.code = uint16_t(axis);
            abs.absinfo.minimum = -32767;
            abs.absinfo.maximum = 32767;
            ioctl(mFd, UI_ABS_SETUP, &abs);
        }
        uinput_setup setup = {};
        setup.id.bustype = BUS_USB;
        setup.id.vendor = 0x1209;
        setup.id.product = 0x0001;
        // setup starts zeroed and one byte less than the field is copied, so the name stays
        // terminated.
        std::strncpy(setup.name, kName, UINPUT_MAX_NAME_SIZE - 1);
        if (ioctl(mFd, UI_DEV_SETUP, &setup) < 0 || ioctl(mFd, UI_DEV_CREATE) < 0) {
            mProblem = std::string("uinput refused the device (") + std::strerror(errno) + ")";
            return;
        }
        // Set as soon as the device exists, ahead of the later return, so that the destructor
        // removes it even when its node is never found.
        mCreated = true;
        char sysname[64] = {};
        if (ioctl(mFd, UI_GET_SYSNAME(sizeof sysname), sysname) < 0) {
            mProblem = "uinput does not name the device it made";
            return;
        }
        // The event interface the kernel gave the device, and its node.
        const std::string dir = std::string("/sys/devices/virtual/input/") + sysname;
        // The node can turn up some time after UI_DEV_CREATE, so the directory is read again after
        // each pause, up to 500 times.
        for (int tries = 0; tries < 500 && mPath.empty(); ++tries) {
            if (DIR* d = opendir(dir.c_str())) {
                while (dirent* e = readdir(d))
                    if (std::strncmp(e->d_name, "event", 5) == 0)
                        mPath = std::string("/dev/input/") + e->d_name;
                closedir(d);
            }
            // A node can exist before its access rights are set; forgetting the path makes the
            // loop try again until the node can be read.
            if (!mPath.empty() && access(mPath.c_str(), R_OK) != 0) mPath.clear();
            if (mPath.empty()) snooze(10000);
        }
        if (mPath.empty())
            mProblem = "the device's /dev/input/event node did not appear (no devtmpfs or udev)";
    }
    ~VirtualJoystick() {
        if (mCreated) ioctl(mFd, UI_DEV_DESTROY);
        if (mFd >= 0) close(mFd);
    }
    const std::string& Problem() const { return mProblem; }
    const std::string& Path() const { return mPath; }

    // Sets the stick (SDL's directions: x grows to the right, y downward).
    void Set(int x, int y, bool trigger, bool thumb) {
        Emit(EV_ABS, ABS_X, x);
        Emit(EV_ABS, ABS_Y, y);
        Emit(EV_KEY, BTN_TRIGGER, trigger);
        Emit(EV_KEY, BTN_THUMB, thumb);
        // SYN_REPORT closes the packet, so a reader takes the two axes and two buttons as one
        // change.
        Emit(EV_SYN, SYN_REPORT, 0);
    }

  private:
    void Emit(int type, int code, int value) {
        input_event e = {};
        e.type = uint16_t(type);
        e.code = uint16_t(code);
        e.value = value;
        // A failed ASSERT leaves only Emit: the test is marked as failed, but Set goes on with its
        // next event.
        ASSERT_EQ(write(mFd, &e, sizeof e), ssize_t(sizeof e));
    }
    int mFd = -1;
    bool mCreated = false;
    std::string mProblem;
    std::string mPath;
};

// The top two bits choose one of four 16K slots and the low 14 the offset: 40000 (0x9C40) is
// offset 0x1C40 in slot 2.
uint8_t Peek(uint16_t address) {
    return TheMemory[address >> 14][address & 0x3FFF];
}

} // namespace

TEST(VirtualJoystick, MovingItSetsTheKempstonBitsAProgramReads) {
    // Without udev's database SDL finds joysticks by scanning /dev/input.
    setenv("SDL_JOYSTICK_DISABLE_UDEV", "1", 1);
    // Made before SDL is asked for devices, and declared ahead of the probe and the machine so
    // that it is destroyed after them.
    VirtualJoystick stick;
    if (!stick.Problem().empty()) GTEST_SKIP() << "no virtual joystick: " << stick.Problem();

    // The system knows it by its name and by its number.
    BJoystick probe;
    int32 number = 0;
    char name[128];
    // Indexes count from 0 but the names from joystick1, so index 0 gives number 1 and a number of
    // 0 means not found.
    for (int32 i = 0; i < probe.CountDevices(); ++i)
        if (probe.GetDeviceName(i, name, sizeof name) == B_OK && std::strcmp(name, kName) == 0)
            number = i + 1;
    ASSERT_GT(number, 0) << "SDL lists the virtual joystick";
    EXPECT_EQ(probe.Open(("joystick" + std::to_string(number)).c_str()), B_OK);
    EXPECT_EQ(probe.Open(kName), B_OK);
    probe.Close();

    qelo::test::Machine m({"--joyDev", stick.Path()});
    ASSERT_TRUE(m.Start());
    m.conf().joystick = true;
    stick.Set(0, 0, false, false);
    ASSERT_EQ(InitJoy(), 0) << "opens " << stick.Path();

    const std::vector<unsigned char> program = qelo::test::ReadAsmBinary("kempston");
    for (size_t i = 0; i < program.size(); ++i)
        WriteByte(uint16_t(32768 + i), program[i]);
    // Started once: the cases below only let the program run on, so it has to keep polling the
    // port and refreshing 40000.
    Cpu.PC = 32768;
    const struct {
        const char* move;
        int x, y;
        bool trigger, thumb;
        uint8_t bits;
    } cases[] = {
        {"at rest", 0, 0, false, false, 0x00},
        {"right", 32767, 0, false, false, 0x01},
        {"left", -32767, 0, false, false, 0x02},
        {"down", 0, 32767, false, false, 0x04},
        {"up", 0, -32767, false, false, 0x08},
        {"fire with the trigger", 0, 0, true, false, 0x10},
        {"fire with the thumb button", 0, 0, false, true, 0x10},
        {"up left firing", -32767, -32767, true, false, 0x1A},
        {"a small move stays in the dead zone", 3000, 0, false, false, 0x00},
    };
    // The bits add up: up left with the trigger is 0x08 + 0x02 + 0x10 = 0x1A. Both buttons give
    // the same fire bit, and 3000 of 32767, about 9 percent, must read as rest.
    for (const auto& c : cases) {
        stick.Set(c.x, c.y, c.trigger, c.thumb);
        ASSERT_TRUE(m.RunFrames(2));
        EXPECT_EQ(Peek(40000), c.bits) << c.move;
    }
    quitJoy();
}
