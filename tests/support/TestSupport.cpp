/*
 * Locates test data and handles scratch files. Original ROMs and processor tests are optional, so
 * their lookups check the disk and answer with an empty string when nothing is found. Paths to
 * free ROMs, assembled programs and tapes are joined from directories fixed at compile time and
 * returned unchecked, so a missing one shows up only when it is read, where ReadFile throws.
 */
#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

namespace qelo::test {

std::string OriginalRomDir() {
    // A variable that is unset, empty or not a directory falls through to the shared folder.
    if (const char* env = std::getenv("QELO_ROMS"); env && *env && fs::is_directory(env))
        return env;
    if (fs::is_directory(QELO_SHARED_ROMS)) return QELO_SHARED_ROMS;
    return "";
}

std::string CpuTestsDir() {
    if (const char* env = std::getenv("QELO_CPU_TESTS"); env && *env && fs::is_directory(env))
        return env;
    if (fs::is_directory(QELO_SHARED_CPU_TESTS)) return QELO_SHARED_CPU_TESTS;
    return "";
}

std::string OriginalRom(const std::string& name) {
    std::string dir = OriginalRomDir();
    // Without this return the name would be looked up in the root directory, as "/" + name.
    if (dir.empty()) return "";
    std::string path = dir + "/" + name;
    return fs::is_regular_file(path) ? path : "";
}

std::string MissingOriginalRom(const std::vector<std::string>& names) {
    for (const std::string& name : names)
        if (OriginalRom(name).empty()) return name;
    return "";
}

std::vector<std::string> OriginalRomsOf(int model) {
    if (model == 48) return {"spectrum.rom"};
    if (model == 128) return {"128-0.rom", "128-1.rom"};
    // Any model other than 48 and 128 gets the Plus3 set, matching ModelTestName.
    return {"pl3-0.rom", "pl3-1.rom", "pl3-2.rom", "pl3-3.rom"};
}

std::string ModelTestName(int model) {
    return model == 48 ? "Spectrum48" : model == 128 ? "Spectrum128" : "Plus3";
}

std::string FreeRom(const std::string& name) {
    return std::string(QELO_FREE_ROM_DIR) + "/" + name;
}

std::string AsmBinary(const std::string& name) {
    return std::string(QELO_ASM_DIR) + "/" + name + ".bin";
}

std::vector<unsigned char> ReadAsmBinary(const std::string& name) {
    return ReadFile(AsmBinary(name));
}

std::string BasicTape(const std::string& name) {
    return std::string(QELO_BASIC_DIR) + "/" + name + ".tap";
}

std::string BuildDir() {
    return QELO_BUILD_DIR;
}
std::string SourceDir() {
    return QELO_SOURCE_DIR;
}

std::vector<unsigned char> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

TempDir::TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "qelo-test-XXXXXX").string();
    // mkdtemp creates the directory and overwrites the X characters in place, so tmpl holds the
    // real path afterwards.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    mPath = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload reports failure without throwing, which a destructor must not do; a
    // failed removal is ignored.
    fs::remove_all(mPath, ec);
}

} // namespace qelo::test
