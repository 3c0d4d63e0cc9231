/*
 * Estimates how deep flux enters a thin strip from closed formulas; film_front_depth picks the
 * current or the field formula from the configuration, or returns -1 when neither fits.
 */
#include "grid/film_front.h"

#include <algorithm>
#include <cmath>

#include "grid/grid_model.h"

double strip_front_depth(double a, double i) {
    // An i outside 0 to 1 gives the full half-width; i = 0.6 gives 0.2 a.
    return i > 0 && i < 1 ? a * (1 - std::sqrt(1 - i * i)) : a;
}

double strip_field_front_depth(double a, double x) {
    // The cap keeps cosh finite, as it overflows a double just above 710.
    return x > 0 ? a * (1 - 1 / std::cosh(std::min(x, 700.0))) : 0;
}

double film_front_depth(const grid_model& c) {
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
