# lib/ beside the executables holds the default data files: links named after
# the default ROM settings that point at Debian's free OpenSE BASIC images, so a
# fresh install finds a ROM along the default search path. The opense-basic
# package pairs them this way: the BASIC ROM of every model is opense.rom, every
# other ROM of a multi-ROM machine is the stub.
set(QELO_LIB_DIR ${CMAKE_BINARY_DIR}/lib)
file(MAKE_DIRECTORY ${QELO_LIB_DIR})
set(QELO_ROM_LINKS
    "spectrum.rom=opense.rom"
    "128-0.rom=opense-stub.rom"
    "128-1.rom=opense.rom"
    "pl3-0.rom=opense-stub.rom"
    "pl3-1.rom=opense.rom"
    "pl3-2.rom=opense-stub.rom"
    "pl3-3.rom=opense.rom")
foreach(pair ${QELO_ROM_LINKS})
    string(REPLACE "=" ";" parts ${pair})
    list(GET parts 0 link)
    list(GET parts 1 target)
    file(CREATE_LINK ${QELO_FREE_ROM_DIR}/${target} ${QELO_LIB_DIR}/${link} SYMBOLIC)
endforeach()
