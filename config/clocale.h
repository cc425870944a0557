// Numbers in the settings are written and read in the C locale, so that a
// desktop locale with a decimal comma cannot garble "100.000000,100.000000".
// The switch is per thread (uselocale) and undone when the scope ends.
#pragma once

#include <clocale>
#include <locale.h>

namespace qelo::config {

class CLocaleScope {
  public:
    CLocaleScope() {
        static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        mOld = c ? uselocale(c) : static_cast<locale_t>(0);
    }
    ~CLocaleScope() {
        if (mOld) uselocale(mOld);
    }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

  private:
    locale_t mOld;
};

} // namespace qelo::config
