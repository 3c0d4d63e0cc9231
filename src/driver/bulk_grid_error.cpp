#include "driver/bulk_grid_error.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "driver/class_cube.h"
#include "driver/grid_error.h"

namespace {

constexpr double k_pi = 3.14159265358979323846;
constexpr double k_mu0 = 4e-7 * k_pi;
constexpr double k_infinite = std::numeric_limits<double>::infinity();

// The axis (0 x, 1 y, 2 z) the field of `c` points along, or -1.
int field_axis(const config& k) {
    const double th = k.thetaBa * k_pi / 180, ph = k.phiBa * k_pi / 180;
    const double u[3] = {std::sin(th) * std::cos(ph), std::sin(th) * std::sin(ph), std::cos(th)};
    for (int a = 0; a < 3; ++a)
        if (std::fabs(std::fabs(u[a]) - 1) < 1e-9) return a;
    return -1;
}

// A sample the model was measured on: a bulk (several cells through the
// thickness and across) in a sine field, constant Jc, nothing else driving it.
bool modelled_bulk(const class_cube& c) {
    const config& k = c;
    const sample_shape s = c.sw.shape;
    if (s != sample_shape::block && s != sample_shape::open_block) return false;
    if (c.ncz < 2 || c.ncx < 2 || (s == sample_shape::block && c.ncy < 2)) return false;
    return c.sw.law == material_law::constant_jc && c.sw.wave == waveform::sine &&
           c.sw.mesh != mesh_kind::graded_x && c.ncxl == 0 && k.magnet == 0 && k.Ismax == 0 &&
           k.Bamax != 0 && k.Jc != 0;
}

// Extent of the sample along an axis: shape 5 is endless along y.
double extent(const class_cube& c, int axis) {
    const config& k = c;
    if (axis == 1 && c.sw.shape == sample_shape::open_block) return k_infinite;
    return axis == 0 ? k.Lx : axis == 1 ? k.Ly : k.Lz;
}

// Width of the cells along `axis` at depth d from a face.
double cell_width(const class_cube& c, int axis, double d) {
    if (axis == 0) return c.sw.mesh == mesh_kind::graded_edges ? cell_at_depth(c, d) : c.cx;
    return axis == 1 ? c.cy : c.cz;
}

}  // namespace

double bulk_penetration_field(double a, double t, double Jc) {
    if (std::isinf(t)) return k_mu0 * Jc * a;
    return 2 * k_mu0 * Jc / k_pi * (a * std::atan(t / (2 * a)) + t / 4 * std::log1p(4 * a * a / (t * t)));
}

double bulk_front_depth(double a, double t, double Jc, double Bm) {
    return a * std::min(1.0, Bm / bulk_penetration_field(a, t, Jc));
}

double bulk_front_cell_error(double w, double d) {
    const double r = w / d;
    return std::clamp(1.5 * r * r * r * r, 0.01, 1.0);
}

namespace {

// The front's depth and the largest cell of a modelled bulk; false where the
// model does not apply.
bool bulk_front(const class_cube& c, double* d, double* w) {
    const config& k = c;
    const int f = field_axis(k);
    if (!modelled_bulk(c) || f < 0) return false;
    // The faces the front comes in through: those of the finite axes across
    // the field; the nearer pair sets the depth.
    double a = k_infinite;
    for (int axis = 0; axis < 3; ++axis)
        if (axis != f) a = std::min(a, extent(c, axis) / 2);
    if (std::isinf(a)) return false;
    *d = bulk_front_depth(a, extent(c, f), std::fabs(k.Jc), std::fabs(k.Bamax));
    // The largest cell of the finite axes: across the field they resolve the
    // front, along it the currents' turn at the faces.
    *w = 0;
    for (int axis = 0; axis < 3; ++axis)
        if (!std::isinf(extent(c, axis))) *w = std::max(*w, cell_width(c, axis, *d));
    return true;
}

}  // namespace

double bulk_grid_loss_error(const class_cube& c) {
    double d = 0, w = 0;
    return bulk_front(c, &d, &w) ? bulk_front_cell_error(w, d) : -1;
}

void warn_unresolved_bulk_front(const class_cube& c) {
    double d = 0, w = 0;
    if (c.ctx.options.reference || !bulk_front(c, &d, &w) || d >= 2 * w) return;
    c.ctx.con.warn() << "sc3d: warning: the flux front reaches about " << d
                     << " m in from the faces at the peak, " << d / w << " of a cell (" << w
                     << " m): the loss is not resolved (the grid's part of its estimated error is "
                     << 100 * bulk_front_cell_error(w, d) << " %); use cells of " << d / 3
                     << " m or less\n";
}
