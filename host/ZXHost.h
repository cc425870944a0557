// The main window's host of the machine (machine/host.h): the frame image,
// picture and border, drawn into the emulator view's bitmap (ZXDisplay.cpp), the host joystick
// (joystick.h), the file panel (ZXFileDialog) and the commands of the view's event port
// (ZXCommands.cpp), all on the emulation thread. InitScreen (ZXDisplay.h) makes the one host of the
// main window and gives it to the machine.
#pragma once

#include "machine/host.h"

class ZXView;

class ZXHost final : public MachineHost {
  public:
    explicit ZXHost(ZXView& view) : mView(view) {}

    void DrawScreen(const uint8_t* image, const FrameRect& changed, const uint8_t* bytes) override;
    bool StartJoystick() override;
    uint8_t ReadJoystick() override;
    std::string AskFileName(const char* prompt, bool save) override;
    bool RunCommand() override;

    ZXView& View() const { return mView; }

  private:
    ZXView& mView;
};
