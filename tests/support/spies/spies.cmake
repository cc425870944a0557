# Redirects the machine area's calls into other areas to the recorders of
# Spies.cpp for the test program ${TEST_TARGET} (see Spies.h).
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/spies/Spies.cpp)
foreach(symbol
        _Z11ScreenWriteth     # ScreenWrite(uint16_t, uint8_t)
        _Z9AttrWriteth        # AttrWrite(uint16_t, uint8_t)
        _Z18ForceScreenRefreshv
        _Z14SetBorderColori
        _Z16SetLoadSaveTrapsv
        _Z9OutPortEFh
        _Z9OutPortE7h
        _Z8InPortEFv
        _Z8InPortE7v
        _Z7ReadJoyv
        _Z7OrvMesgiPKcz)      # OrvMesg(int, const char*, ...)
    target_link_options(${TEST_TARGET} PRIVATE -Wl,--wrap=${symbol})
endforeach()
