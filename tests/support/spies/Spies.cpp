#include "tests/support/spies/Spies.h"

#include <cstdarg>
#include <cstdio>

namespace qelo::test::spy {

uint8_t inPortEF = 0xFF, inPortE7 = 0xFF;
int readJoy = 0;

std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

void Clear() {
    Log().clear();
}

std::vector<std::string> Messages() {
    std::vector<std::string> out;
    for (const std::string& line : Log())
        if (line.rfind("OrvMesg(", 0) == 0) out.push_back(line);
    return out;
}

std::vector<std::string> Calls() {
    std::vector<std::string> out;
    for (const std::string& line : Log())
        if (line.rfind("OrvMesg(", 0) != 0) out.push_back(line);
    return out;
}

namespace {

void Record(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Record(const char* format, ...) {
    char text[512];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    Log().push_back(text);
}

} // namespace

} // namespace qelo::test::spy

using qelo::test::spy::Record;

// The linker sends every call of the wrapped C++ functions here (their
// mangled names with the __wrap_ prefix).
extern "C" {

void __wrap__Z11ScreenWriteth(uint16_t address, uint8_t value) {
    Record("ScreenWrite(%04x,%02x)", address, value);
}
void __wrap__Z9AttrWriteth(uint16_t address, uint8_t value) {
    Record("AttrWrite(%04x,%02x)", address, value);
}
void __wrap__Z18ForceScreenRefreshv() {
    Record("ForceScreenRefresh()");
}
void __wrap__Z14SetBorderColori(int color) {
    Record("SetBorderColor(%d)", color);
}
void __wrap__Z16SetLoadSaveTrapsv() {
    Record("SetLoadSaveTraps()");
}
void __wrap__Z9OutPortEFh(uint8_t value) {
    Record("OutPortEF(%02x)", value);
}
void __wrap__Z9OutPortE7h(uint8_t value) {
    Record("OutPortE7(%02x)", value);
}
uint8_t __wrap__Z8InPortEFv() {
    Record("InPortEF()");
    return qelo::test::spy::inPortEF;
}
uint8_t __wrap__Z8InPortE7v() {
    Record("InPortE7()");
    return qelo::test::spy::inPortE7;
}
int __wrap__Z7ReadJoyv() {
    Record("ReadJoy()");
    return qelo::test::spy::readJoy;
}
void __wrap__Z7OrvMesgiPKcz(int level, const char* format, ...) {
    char text[512];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    Record("OrvMesg(%d): %s", level, text);
}

} // extern "C"
