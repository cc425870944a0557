// Helpers shared by the tests: where the ROM images, the assembled test
// programs and the BASIC tapes are, and a scratch directory per test.
#pragma once

#include <string>
#include <vector>

namespace qelo::test {

// Directory of the original ROM images: $QELO_ROMS when set, otherwise the
// shared folder beside the checkout. Empty when neither exists.
std::string OriginalRomDir();

// Directory of the processor test data (ZEXDOC/ZEXALL, per-instruction
// vectors): $QELO_CPU_TESTS when set, otherwise the shared folder beside the
// checkout. Empty when neither exists.
std::string CpuTestsDir();

// Full path of an original ROM image (e.g. "spectrum.rom"), or "" when absent.
// Tests that need one call GTEST_SKIP() with the reason when this is empty.
std::string OriginalRom(const std::string& name);
// The first of the original ROM images that is missing, or "" when all are
// there.
std::string MissingOriginalRom(const std::vector<std::string>& names);

// The original ROM images of a model (48, 128 or 3), and the model as a
// test's name (Spectrum48, Spectrum128, Plus3) for tests run per model.
std::vector<std::string> OriginalRomsOf(int model);
std::string ModelTestName(int model);

// Full path of a free ROM from Debian's opense-basic package ("opense.rom",
// "opense-stub.rom"); always present where ./test ran.
std::string FreeRom(const std::string& name);

// Assembled test program tests/asm/NAME.asm, as NAME.bin in the build tree.
std::string AsmBinary(const std::string& name);
std::vector<unsigned char> ReadAsmBinary(const std::string& name);

// BASIC test tape tests/basic/NAME.bas, as NAME.tap in the build tree.
std::string BasicTape(const std::string& name);

// The build tree (for qelo-run and the lib/ folder) and the source tree.
std::string BuildDir();
std::string SourceDir();

// Reads or writes a whole file.
std::vector<unsigned char> ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes);

// A fresh empty directory that is removed when the object goes away.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return mPath; }
    std::string file(const std::string& name) const { return mPath + "/" + name; }

  private:
    std::string mPath;
};

} // namespace qelo::test

// Skips the current test when the named original ROM image is missing (a
// non-empty name).
#define QELO_SKIP_MISSING_ROM(missing)                                                             \
    if (const std::string qeloMissingRom_ = (missing); !qeloMissingRom_.empty())                   \
    GTEST_SKIP() << "original ROM image " << qeloMissingRom_                                       \
                 << " not found in $QELO_ROMS or ../shared/roms"

// Skips the current test when an original ROM image is missing.
#define QELO_REQUIRE_ROM(var, name)                                                                \
    std::string var = ::qelo::test::OriginalRom(name);                                             \
    QELO_SKIP_MISSING_ROM(var.empty() ? std::string(name) : "")
