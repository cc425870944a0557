// Shared pieces of the Interface 1 unit tests: cartridge images, drive
// selection through the control port as the Interface 1 ROM does it, pipes
// and the redirection of the standard descriptors.
#pragma once

#include "config/ZXConfig.h"
#include "peripherals/if1.h"
#include "tests/support/Settings.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace qelo::test {

using mdr::drives;

// A cartridge image: every byte `fill`, the write-protect byte as given.
inline std::vector<unsigned char> Cartridge(unsigned char fill = 0, unsigned char protect = 0) {
    std::vector<unsigned char> image(kMdrFileSize, fill);
    image.back() = protect;
    return image;
}

// Puts the given file names into drives 1.. (empty for none) and runs the
// start-up check over them.
inline void SetupDrives(const std::vector<std::string>& names) {
    static std::string kept[kNumDrives];
    static char* pointers[kNumDrives];
    for (int i = 0; i < kNumDrives; i++) {
        kept[i] = i < static_cast<int>(names.size()) ? names[i] : "";
        pointers[i] = kept[i].data();
    }
    setupCartridgeFiles(pointers);
}

// Resets the drive count and sends one pulse per drive, 8 down to 1: a
// select pulse for drive n, deselect pulses for the others. n = 0 stops all.
inline void SelectDrive(int n) {
    OutPortEF(0xEE);
    OutPortEF(0xEE);
    for (int d = kNumDrives; d >= 1; d--) {
        if (d == n) {
            OutPortEF(0xEE);
            OutPortEF(0xEC);
        } else {
            OutPortEF(0xEF);
            OutPortEF(0xED);
        }
    }
}

// Points a standard descriptor at another one for the life of the object.
class Redirect {
  public:
    Redirect(int fd, int to) : mFd(fd), mSaved(dup(fd)) {
        fflush(stdout);
        dup2(to, fd);
    }
    ~Redirect() {
        fflush(stdout);
        dup2(mSaved, mFd);
        close(mSaved);
    }
    Redirect(const Redirect&) = delete;
    Redirect& operator=(const Redirect&) = delete;

  private:
    int mFd, mSaved;
};

// True when the descriptor is in blocking mode (O_NONBLOCK clear).
inline bool Blocking(int fd) {
    return !(fcntl(fd, F_GETFL) & O_NONBLOCK);
}

// A pipe whose ends close with the object.
struct Pipe {
    int fd[2] = {-1, -1};
    Pipe() {
        if (pipe(fd) != 0) ADD_FAILURE() << "pipe failed";
    }
    ~Pipe() {
        CloseRead();
        CloseWrite();
    }
    void CloseRead() {
        if (fd[0] >= 0) close(fd[0]);
        fd[0] = -1;
    }
    void CloseWrite() {
        if (fd[1] >= 0) close(fd[1]);
        fd[1] = -1;
    }
    int r() const { return fd[0]; }
    int w() const { return fd[1]; }
};

} // namespace qelo::test
