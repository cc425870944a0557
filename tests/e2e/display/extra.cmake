# These tests run the built qelo-run program, and load the beam's test
# programs as tapes with a BASIC loader.
add_dependencies(${TEST_TARGET} qelo-run)
qelo_asm_tapes(${TEST_TARGET} beam_stripes beam_multicolour)
