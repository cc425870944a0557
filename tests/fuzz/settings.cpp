// Fuzzes the settings-file reader: every input is written as the user's
// settings file and read into one long-lived settings record. Run with
// -close_fd_mask=2 to silence the reader's messages.
#include "config/ZXConfig.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
std::string settingsFile;
ZXConfig* record = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char dir[] = "/tmp/qelo-fuzz-settings-XXXXXX";
    if (!mkdtemp(dir)) std::abort();
    setenv("XDG_CONFIG_HOME", dir, 1);
    setenv("XDG_CONFIG_DIRS", (std::string(dir) + "/none").c_str(), 1);
    settingsFile = std::string(dir) + "/Qelo_settings";
    static char name[] = "qelo";
    static char* argv[] = {name, nullptr};
    int argc = 1;
    record = new ZXConfig(argc, argv, nullptr); // never deleted: nothing is saved
    ZXConfig::smpConf = record;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* file = std::fopen(settingsFile.c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    record->LoadSettings();
    return 0;
}
