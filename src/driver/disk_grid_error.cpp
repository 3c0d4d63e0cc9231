#include "driver/disk_grid_error.h"

#include <algorithm>
#include <cmath>

#include "driver/class_cube.h"
#include "grid/film_front.h"

namespace {

constexpr double k_pi = 3.14159265358979323846;
constexpr double k_mu0 = 4e-7 * k_pi;

// A sample the model was measured on: the thin cylinder on uniform cells in
// a sine field along z, constant Jc, nothing else driving it.
bool modelled_disk(const class_cube& c) {
    const config& k = c;
    if (c.sw.shape != sample_shape::cylinder || c.ncz != 1 || !(20 * k.Lz < k.Lx)) return false;
    if (std::fabs(std::sin(k.thetaBa * k_pi / 180)) > 1e-9) return false;
    return c.sw.law == material_law::constant_jc && c.sw.wave == waveform::sine &&
           c.sw.mesh == mesh_kind::uniform && c.ncxl == 0 && k.magnet == 0 && k.Ismax == 0 &&
           k.Bamax != 0 && k.Jc != 0;
}

}  // namespace

double disk_front_depth(double R, double x) {
    return strip_field_front_depth(R, x);
}

double disk_front_cell_error(double w, double d, double R) {
    if (w >= 0.9 * d) return 1;  // the front in about one cell: 0.21 to 1 low
    return std::min(1.0, 0.12 * std::pow(w / d, 1.5) + 0.6 * w / R);
}

double disk_grid_loss_error(const class_cube& c) {
    if (!modelled_disk(c)) return -1;
    const config& k = c;
    const double R = std::fabs(k.Lx) / 2;
    const double Bd = k_mu0 * std::fabs(k.Jc) * k.Lz / 2;
    const double d = disk_front_depth(R, std::fabs(k.Bamax) / Bd);
    // The cells across the radius: the larger of the two sides.
    return disk_front_cell_error(std::max(c.cx, c.cy), d, R);
}
