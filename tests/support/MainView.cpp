/*
 * Builds the display for a test in dependency order: settings and memory first, then the window
 * and its view, then the screen set up on that view. The other methods inject keys through the
 * window or read back what the display and the event port now hold.
 */
#include "tests/support/MainView.h"

#include "host/ZXDisplay.h"
#include "host/kit/headless/Headless.h"
#include "machine/mem.h"
#include "machine/screen.h"

namespace qelo::test {

MainView::MainView(const std::vector<std::string>& args) : mSettings(args) {
    InitMemory();
    InitPages();
    // The picture has a pixel per Spectrum pixel; the window shows it scaled.
    const BRect frame(0, 0, 316 - 1, 252 - 1);
    // BRect edges are inclusive, so a right edge of 315 makes the picture 316 pixels wide.
    mWindow = new BWindow(frame.OffsetByCopy(100, 100), "Qelo", B_TITLED_WINDOW, B_SCALED_PICTURE);
    mView = new ZXView(mWindow->Bounds(), "Qelo view");
    mWindow->AddChild(mView);
    InitScreen(*mView);
    mWindow->Show();
}

MainView::~MainView() {
    if (mWindow->Lock()) mWindow->Quit();
}

uint32_t MainView::PicturePixel(int x, int y) const {
    const BWindow::Picture p = kit::headless::CopyPicture(mWindow);
    return p.pixels.at(size_t(y) * p.width + x);
}

uint8_t MainView::BitmapPixel(int x, int y) const {
    const BBitmap* b = mView->Bitmap();
    return static_cast<const uint8_t*>(b->Bits())[size_t(y) * b->BytesPerRow() + x];
}

void MainView::Key(bool down, const char* bytes, int32_t rawKey) {
    kit::headless::SendKey(mWindow, down, bytes, rawKey);
}

std::vector<uint32_t> MainView::DrainPort() {
    std::vector<uint32_t> codes;
    int32_t code;
    // The zero timeout makes an empty port return an error at once, which ends the loop.
    while (read_port_etc(mView->EventPort(), &code, nullptr, 0, B_TIMEOUT, 0) >= 0)
        codes.push_back(uint32_t(code));
    return codes;
}

} // namespace qelo::test
