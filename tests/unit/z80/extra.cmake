# The harnesses instantiate the whole processor over a test bus: instrumented
# for a sanitizer, optimising them takes minutes (clang, ASan: 143 s each,
# unoptimised 21 s) while their tests run in about a second either way.
if(QELO_SANITIZE)
    set_source_files_properties(${dir}/VectorTest.cpp ${dir}/Z80Harness.cpp
                                PROPERTIES COMPILE_OPTIONS -O0)
endif()
