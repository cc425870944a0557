# Compiles a one-line source that includes HEADER with a layer's include root
# ROOT alone (cmake -P, run by ctest). EXPECT "builds": it must compile;
# EXPECT "fails": it must fail because the header is not there for that layer
# (GCC says "No such file or directory", clang "file not found").
file(MAKE_DIRECTORY ${WORK})
string(MAKE_C_IDENTIFIER "${HEADER}" probe)
set(source ${WORK}/${probe}.cpp)
file(WRITE ${source} "#include \"${HEADER}\"\n")
execute_process(
    COMMAND ${COMPILER} -std=c++20 -fsyntax-only -I${ROOT} ${source}
    RESULT_VARIABLE status
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
if(EXPECT STREQUAL "builds")
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${HEADER} should build with ${ROOT}:\n${output}")
    endif()
elseif(status EQUAL 0)
    message(FATAL_ERROR "${HEADER} built with ${ROOT}, against the layers")
elseif(NOT output MATCHES "No such file or directory|file not found")
    message(FATAL_ERROR "${HEADER} failed for another reason:\n${output}")
endif()
