# These tests run the built qelo-run program, and load the beam's test
# programs as tapes with a BASIC loader (pasmo --tapbas).
add_dependencies(${TEST_TARGET} qelo-run)
foreach(name beam_stripes beam_multicolour)
    set(src ${CMAKE_SOURCE_DIR}/tests/asm/${name}.asm)
    set(tap ${QELO_ASM_OUT}/${name}.tap)
    add_custom_command(OUTPUT ${tap}
        COMMAND ${PASMO} --tapbas ${src} ${tap}
        DEPENDS ${src}
        WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/asm
        COMMENT "Assembling ${name}.asm as a tape")
    list(APPEND QELO_BEAM_TAPES ${tap})
endforeach()
add_custom_target(qelo_beam_tapes DEPENDS ${QELO_BEAM_TAPES})
add_dependencies(${TEST_TARGET} qelo_beam_tapes)
