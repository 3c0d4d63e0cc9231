# Closed-form critical-state losses of thin strips, run through the sc3d
# executable (ctest label `validation`).
add_executable(test_validation validation/test_strips.cpp)
target_link_libraries(test_validation PRIVATE GTest::gtest GTest::gtest_main)
target_include_directories(test_validation PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(test_validation PRIVATE SC3D_BINARY="$<TARGET_FILE:sc3d>")
add_dependencies(test_validation sc3d)
gtest_discover_tests(test_validation DISCOVERY_MODE PRE_TEST PROPERTIES LABELS validation)
