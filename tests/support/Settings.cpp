#include "tests/support/Settings.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace qelo::test {

Settings::Settings(const std::vector<std::string>& args) {
    const std::string home = mDir.file("config");
    const std::string system = mDir.file("xdg");
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(system);
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_DIRS", system.c_str(), 1);

    // ZXConfig keeps pointers into the vector (the program name), so the
    // strings live as long as this object.
    mStrings.push_back("qelo");
    mStrings.insert(mStrings.end(), args.begin(), args.end());
    for (std::string& s : mStrings)
        mArgv.push_back(s.data());
    mArgv.push_back(nullptr);
    mArgc = static_cast<int>(mStrings.size());
    const std::string appDir = BuildDir();
    mConf = std::make_unique<ZXConfig>(mArgc, mArgv.data(), appDir.c_str());
    ZXConfig::smpConf = mConf.get();
}

Settings::~Settings() {
    if (ZXConfig::smpConf == mConf.get()) ZXConfig::smpConf = nullptr;
    mConf.reset();
}

} // namespace qelo::test
