# The tool tests run qelo-mkdsk from the build tree.
add_dependencies(${TEST_TARGET} qelo-mkdsk)
