# Configuration reader, grid numbering and geometry, geometry files, shapes
# and the sector decomposition.
sc3d_test_binary(test_grid
  driver/test_input.cpp
  grid/test_geometry.cpp
  grid/test_files.cpp
  grid/test_shapes.cpp
  matrices/test_sectors.cpp
)
