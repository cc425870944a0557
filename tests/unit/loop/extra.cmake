# The loop's calls into other areas are redirected to the recorders of
# LoopHarness.cpp, so the tests see the port accesses, the frame work and the
# traps in order, without the real port map, display or peripherals.
foreach(symbol
        _Z6InBytet              # InByte(uint16_t)
        _Z7OutByteth            # OutByte(uint16_t, uint8_t)
        _Z11CheckEventsv
        _Z10DoFlashingv
        _Z13ScreenRefreshv
        _Z18ForceScreenRefreshv
        _Z11ScreenWriteth       # ScreenWrite(uint16_t, uint8_t)
        _Z9AttrWriteth          # AttrWrite(uint16_t, uint8_t)
        _Z7DdCheckv
        _Z15LevelLoaderTrapv
        _Z6Loaderv
        _Z5Saverv
        _Z11RS232IpTrapv
        _Z11RS232OpTrapv)
    target_link_options(${TEST_TARGET} PRIVATE -Wl,--wrap=${symbol})
endforeach()
