#include "driver/grid_error.h"

#include <algorithm>
#include <cmath>

#include "driver/class_cube.h"

// ---- thin films: the flux front ----

double strip_front_depth(double a, double i) {
    return i > 0 && i < 1 ? a * (1 - std::sqrt(1 - i * i)) : a;
}

double strip_field_front_depth(double a, double x) {
    return x > 0 ? a * (1 - 1 / std::cosh(std::min(x, 700.0))) : 0;
}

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

double film_front_depth(const class_cube& c) {
    const config& k = c;
    if (c.sw.shape != sample_shape::open_block || c.ncz != 1 || c.ncxl != 0 ||
        c.sw.law != material_law::constant_jc || k.Jc == 0)
        return -1;
    const double a = k.Lx / 2;
    if (k.Bamax == 0 && k.Ismax != 0)
        return strip_front_depth(a, std::fabs(k.Ismax) / (std::fabs(k.Jc) * k.Lx * k.Lz));
    // A field normal to the film (along z) and no current.
    const double pi = 3.14159265358979323846;
    const double sin_theta = std::sin(k.thetaBa * pi / 180);
    if (k.Ismax != 0 || k.Bamax == 0 || std::fabs(sin_theta) > 1e-9) return -1;
    const double Bd = 4e-7 * pi * std::fabs(k.Jc) * k.Lz / pi;
    return strip_field_front_depth(a, std::fabs(k.Bamax) / Bd);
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

double grid_loss_error(const class_cube& c) {
    return film_grid_error(c);
}
