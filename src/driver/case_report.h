// What a run is about, in readable units: the header of a run's console and
// the body of --check. The sample and its cells, the grid and how it is
// solved, the excitation, the material law and the time steps.
#pragma once

#include <ostream>

class class_cube;

// Six lines: case, sample and cells, grid and method, excitation, material,
// time steps. `memory_mib` < 0 leaves the memory figure out.
void print_case(const class_cube& c, std::ostream& o, double memory_mib);

// The largest ratio of a cell's edges (1 for a cube), leaving out a
// direction with one cell (a film's thickness).
double cell_aspect(const class_cube& c);

// The aspect the sector iteration meets: on a periodic tape without a
// magnet nothing varies along y, and the cells' length along it does not
// slow the sweeps (the periodic-tape template with 2 and with 15 cells
// along y: 146 and 175 sweeps per step), so it is left out.
double iteration_aspect(const class_cube& c);

// The name of the whole-grid sums a run of `c` will make.
const char* sums_name(const class_cube& c);
