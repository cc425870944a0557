# These tests run the built qelo-run program, and load the sound test
# programs as tapes with a BASIC loader.
add_dependencies(${TEST_TARGET} qelo-run)
qelo_asm_tapes(${TEST_TARGET} sound_toggle sound_ay)
