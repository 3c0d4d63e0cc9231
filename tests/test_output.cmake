# Critical current density and the result files.
sc3d_test_binary(test_output
  solver/test_jc.cpp
  output/test_result_files.cpp
)
