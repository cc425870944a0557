# ZEXDOC and ZEXALL run about 46.7 billion T-states each: the processor is
# compiled optimised whatever the build type, and the tests get time.
target_compile_options(${TEST_TARGET} PRIVATE -O2)
set(QELO_TEST_TIMEOUT 1200)
