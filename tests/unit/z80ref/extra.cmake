# The reference core (Debian's libz80ex).
target_link_libraries(${TEST_TARGET} PRIVATE z80ex)
