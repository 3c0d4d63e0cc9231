# Current from T, sector minimisation, E-J laws, interpolation and loss.
sc3d_test_binary(test_solver
  solver/test_laws.cpp
  solver/test_current.cpp
  solver/test_minimise.cpp
  solver/test_loss.cpp
)
