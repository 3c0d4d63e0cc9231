#include "driver/grid_error.h"

#include <algorithm>
#include <cmath>

#include "driver/bulk_grid_error.h"
#include "driver/class_cube.h"
#include "driver/disk_grid_error.h"

// ---- thin films: the flux front ----

double front_cell_error(double w, double d) {
    const double r = w / d;
    return std::clamp(0.12 * (r <= 1 ? std::pow(r, 1.5) : std::pow(r, 5)), 0.0025, 1.0);
}

double cell_at_depth(const class_cube& c, double d) {
    for (int i = 0; i < c.ncx; ++i) {
        const double x1 = c.xnode_rc(i + 1, 0, 0, 0);
        if (x1 >= d) return x1 - c.xnode_rc(i, 0, 0, 0);
    }
    return c.xnode_rc(c.ncx, 0, 0, 0) - c.xnode_rc(c.ncx - 1, 0, 0, 0);
}

bool film_in_normal_field(const class_cube& c) {
    const config& k = c;
    return k.Ismax == 0 && k.Bamax != 0 && film_front_depth(c) >= 0;
}

double film_grid_error(const class_cube& c) {
    const double d = film_front_depth(c);
    if (d < 0) return -1;
    if (d == 0) return 1;  // no front at all: nothing resolved
    return front_cell_error(cell_at_depth(c, d), d);
}

// The models, each -1 where it does not apply: a bulk, a thin disk, a film
// of the endless tape.
double grid_loss_error(const class_cube& c) {
    if (const double bulk = bulk_grid_loss_error(c); bulk >= 0) return bulk;
    if (const double disk = disk_grid_loss_error(c); disk >= 0) return disk;
    return film_grid_error(c);
}
