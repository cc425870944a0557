// STUB: replaced by the settings implementation.
#include "config/ZXConfig.h"
ZXConfig* ZXConfig::smpConf = nullptr;
const char* ZXConfig::smpProgName = "qelo";
ZXConfig::ZXConfig(int&, char**, const char*) {}
ZXConfig::~ZXConfig() {}
void ZXConfig::setCurrentDir(const char*) {}
bool ZXConfig::ProcessOption(int, const char*) { return false; }
void ZXConfig::LoadSettings() {}
void ZXConfig::SaveSettings() {}
const struct option kOptions[] = {{nullptr, 0, nullptr, 0}};
const char* const kpKeyNames[128] = {};
const char* const kpDefaultActions[5] = {"q", "a", "o", "p", "space"};
