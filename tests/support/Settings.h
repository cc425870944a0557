// A settings record for a test: ZXConfig built from an argument vector, as
// the program builds it, with the user and system settings directories
// pointed at a fresh temporary folder first so that no real settings file is
// read or written. The application directory handed to ZXConfig is the build
// tree, so the default library path finds the free ROM links in lib/ there;
// "-L dir" replaces the path as usual.
//
//   qelo::test::Settings settings({"--machine", "128", "-L", romDir});
//   settings.conf().if1 = false;               // fields may be set directly
//   settings.conf().rom48 = path;
//
// The record is ZXConfig::smpConf while the object lives.
#pragma once

#include "config/ZXConfig.h"
#include "tests/support/TestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace qelo::test {

class Settings {
  public:
    // args are the options after the program name ("qelo").
    explicit Settings(const std::vector<std::string>& args = {});
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    ZXConfig& conf() { return *mConf; }
    const TempDir& dir() const { return mDir; }
    // The arguments left after option parsing: [0] the program name, [1] a
    // snapshot file if one was given.
    int argc() const { return mArgc; }
    char** argv() { return mArgv.data(); }

  private:
    TempDir mDir;
    std::vector<std::string> mStrings;
    std::vector<char*> mArgv;
    int mArgc = 0;
    std::unique_ptr<ZXConfig> mConf;
};

} // namespace qelo::test
