# The start-up order is observed by redirecting, at link time, the calls that
# initEmulator makes into the other areas to the recorders of StartupTest.cpp.
foreach(symbol
        _Z9SoundInitv _Z10DialogInitv _Z7InitJoyv _Z10InitMemoryv _Z8Z80_Initv _Z8ReadROMsv
        _Z7InitFDCv _Z7If1Initv _Z12ReadSnapshotPc _Z13ScreenRefreshv
        _Z11ScreenWriteth    # ScreenWrite(uint16_t, uint8_t)
        _Z9AttrWriteth)      # AttrWrite(uint16_t, uint8_t)
    target_link_options(${TEST_TARGET} PRIVATE -Wl,--wrap=${symbol})
endforeach()
