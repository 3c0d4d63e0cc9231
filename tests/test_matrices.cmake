# Vector helpers, box kernels, vector-potential and field matrices.
sc3d_test_binary(test_matrices
  kernels/test_vec.cpp
  kernels/test_box_kernel.cpp
  matrices/test_amatrix.cpp
  matrices/test_hmatrix.cpp
)
