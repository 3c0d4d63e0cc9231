# Permanent magnet and the multipole far field.
sc3d_test_binary(test_multipole
  kernels/test_magnet.cpp
  matrices/test_multipole.cpp
)
