#include "driver/grid_error.h"

#include <algorithm>
#include <cmath>

#include "driver/class_cube.h"

double strip_front_depth(double a, double i) {
    return i > 0 && i < 1 ? a * (1 - std::sqrt(1 - i * i)) : a;
}

double front_cell_error(double w, double d) {
    const double r = w / d;
    return std::clamp(0.06 * (r <= 1 ? std::pow(r, 1.5) : std::pow(r, 5)), 0.0025, 1.0);
}

double cell_at_depth(const class_cube& c, double d) {
    for (int i = 0; i < c.ncx; ++i) {
        const double x1 = c.xnode_rc(i + 1, 0, 0, 0);
        if (x1 >= d) return x1 - c.xnode_rc(i, 0, 0, 0);
    }
    return c.xnode_rc(c.ncx, 0, 0, 0) - c.xnode_rc(c.ncx - 1, 0, 0, 0);
}

double grid_loss_error(const class_cube& c) {
    const config& k = c;
    if (c.sw.shape != sample_shape::open_block || c.ncz != 1 || c.ncxl != 0 ||
        c.sw.law != material_law::constant_jc || k.Bamax != 0 || k.Ismax == 0)
        return -1;
    const double i = std::fabs(k.Ismax) / (k.Jc * k.Lx * k.Lz);
    const double d = strip_front_depth(k.Lx / 2, i);
    return front_cell_error(cell_at_depth(c, d), d);
}
