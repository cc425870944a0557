// A settings record built the way the program builds it, from an argument
// vector whose element 0 the test chooses, with the user and system-wide
// settings directories pointed at a fresh folder. What the record prints on
// standard error while it is made and destroyed is captured.
#pragma once

#include "config/ZXConfig.h"
#include "tests/support/TestSupport.h"

#include <memory>
#include <string>
#include <vector>

class ConfigRun {
  public:
    ConfigRun();
    ~ConfigRun();

    // Makes the record from the whole vector (element 0 included) and
    // returns what it printed.
    std::string Make(const std::vector<std::string>& args, const char* appDir = nullptr);
    // Deletes the record (which saves the settings) and returns what it printed.
    std::string Destroy();

    ZXConfig& conf() { return *mConf; }
    // The argument vector as the record left it.
    std::vector<std::string> Args() const;

    std::string UserFile() const { return mDir.file("user/Qelo_settings"); }
    std::string SystemFile() const { return mDir.file("system/Qelo_settings"); }
    std::string ReadUserFile() const;
    void WriteUserFile(const std::string& text) const;
    void WriteSystemFile(const std::string& text) const;
    const qelo::test::TempDir& dir() const { return mDir; }

  private:
    qelo::test::TempDir mDir;
    std::vector<std::string> mStrings;
    std::vector<char*> mArgv;
    int mArgc = 0;
    std::unique_ptr<ZXConfig> mConf;
};
