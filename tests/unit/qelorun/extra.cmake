# The batch runner's parts are tested from its own library.
target_link_libraries(${TEST_TARGET} PRIVATE qelo_run_lib)
