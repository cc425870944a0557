# The recorders of Spies.cpp for the test program ${TEST_TARGET} (see Spies.h).
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/spies/Spies.cpp)
