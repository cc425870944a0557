# The loop's calls into other areas are redirected to the recorders of
# LoopHarness.cpp, so the tests see the port accesses and the frame work in
# order, without the real port map or display; the traps and the disk hook
# are attached to recorders there (machine/devices.h).
foreach(symbol
        _Z6InBytet              # InByte(uint16_t)
        _Z7OutByteth            # OutByte(uint16_t, uint8_t)
        _Z11CheckEventsv
        _Z10DoFlashingv
        _Z13ScreenRefreshv
        _Z18ForceScreenRefreshv
        _Z11ScreenWriteth       # ScreenWrite(uint16_t, uint8_t)
        _Z9AttrWriteth)         # AttrWrite(uint16_t, uint8_t)
    target_link_options(${TEST_TARGET} PRIVATE -Wl,--wrap=${symbol})
endforeach()
