# Whole-program tests: the sc3d executable run in scratch directories, and
# the driver's excitation in process.
sc3d_test_binary(test_run
  driver/test_run.cpp
  driver/test_excitation.cpp
  output/test_golden.cpp
)
add_dependencies(test_run sc3d)
target_compile_definitions(test_run PRIVATE SC3D_BINARY="$<TARGET_FILE:sc3d>"
                           SC3D_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
