// The time --check foresees for a run: sector iterations per step, which
// grow with the cells along an edge, the tolerance and the cells' aspect,
// times a cost per cell and iteration of the whole-grid sums in use.
#pragma once

class class_cube;

struct time_estimate {
    double iterations_per_step = 0;
    double seconds_per_cell_iteration = 0;  // one thread
    double seconds = 0;                     // the whole run on one thread
};

time_estimate estimate_time(const class_cube& c, int steps);
