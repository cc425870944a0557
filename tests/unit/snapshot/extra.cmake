include(${CMAKE_SOURCE_DIR}/tests/support/spies/spies.cmake)
