# The picture generator's TIFF writer and key table are tested here too, and
# the tests read the picture the build draws into lib/.
target_sources(${TEST_TARGET} PRIVATE
    ${CMAKE_SOURCE_DIR}/tools/kbdimage/Tiff.cpp
    ${CMAKE_SOURCE_DIR}/tools/kbdimage/Layout.cpp)
target_include_directories(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tools/kbdimage)
if(TARGET qelo_keyboard_picture)
    add_dependencies(${TEST_TARGET} qelo_keyboard_picture)
    target_compile_definitions(${TEST_TARGET} PRIVATE QELO_HAVE_KEYBOARD_PICTURE=1)
endif()
