# These tests run the built qelo-run program.
add_dependencies(${TEST_TARGET} qelo-run)
