# The reference core (Debian's libz80ex), and the port functions redirected
# to the test's own deterministic port model so that both cores see the same
# bus (see ReferenceTest.cpp).
target_link_libraries(${TEST_TARGET} PRIVATE z80ex)
foreach(symbol
        _Z6InBytet      # InByte(uint16_t)
        _Z7OutByteth)   # OutByte(uint16_t, uint8_t)
    target_link_options(${TEST_TARGET} PRIVATE -Wl,--wrap=${symbol})
endforeach()
