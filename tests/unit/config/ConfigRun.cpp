/*
 * Builds and destroys a ZXConfig inside a temporary folder, with standard error captured around
 * both steps. The constructor sets the environment that Make's record then sees, so files meant to
 * be read must be written before Make. Make also publishes the record in ZXConfig::smpConf, and
 * Destroy withdraws it.
 */
#include "ConfigRun.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

ConfigRun::ConfigRun() {
    std::filesystem::create_directories(mDir.file("user"));
    std::filesystem::create_directories(mDir.file("system"));
    setenv("XDG_CONFIG_HOME", mDir.file("user").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", mDir.file("system").c_str(), 1);
}

ConfigRun::~ConfigRun() {
    // A test that has called Destroy itself has no record left.
    if (mConf) Destroy();
}

std::string ConfigRun::Make(const std::vector<std::string>& args, const char* appDir) {
    // mArgv points into these strings, so they are kept as long as the record may use the vector.
    mStrings = args;
    mArgv.clear();
    for (std::string& s : mStrings)
        mArgv.push_back(s.data());
    mArgv.push_back(nullptr);
    mArgc = static_cast<int>(mStrings.size());
    CaptureStderr();
    mConf = std::make_unique<ZXConfig>(mArgc, mArgv.data(), appDir);
    ZXConfig::smpConf = mConf.get();
    return GetCapturedStderr();
}

std::string ConfigRun::Destroy() {
    CaptureStderr();
    ZXConfig::smpConf = nullptr;
    mConf.reset();
    return GetCapturedStderr();
}

// Uses mArgc, not the vector's size, which still counts the closing null.
std::vector<std::string> ConfigRun::Args() const {
    return std::vector<std::string>(mArgv.begin(), mArgv.begin() + mArgc);
}

std::string ConfigRun::ReadUserFile() const {
    auto bytes = qelo::test::ReadFile(UserFile());
    return {bytes.begin(), bytes.end()};
}

void ConfigRun::WriteUserFile(const std::string& text) const {
    qelo::test::WriteFile(UserFile(), {text.begin(), text.end()});
}

void ConfigRun::WriteSystemFile(const std::string& text) const {
    qelo::test::WriteFile(SystemFile(), {text.begin(), text.end()});
}
