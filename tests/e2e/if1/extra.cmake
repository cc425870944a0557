# The tool tests run qelo-mkmdr from the build tree.
add_dependencies(${TEST_TARGET} qelo-mkmdr)
