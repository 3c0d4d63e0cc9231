#include "grid/edge_grading.h"

#include <algorithm>
#include <cmath>

namespace {

// Depth of the point N cells (a real count) from an end, for cells of
// w0 + alpha s up to wmax: the count to depth s is ln(1 + alpha s / w0) /
// alpha until the cells reach wmax, then one per wmax.
double depth_after(double N, double w0, double alpha, double wmax) {
    const double N1 = std::log(wmax / w0) / alpha;
    if (N <= N1) return w0 / alpha * std::expm1(alpha * N);
    return (wmax - w0) / alpha + (N - N1) * wmax;
}

// The growth that puts the middle (n/2 cells from either end) at L/2.
// depth_after rises with alpha; n/2 cells of w0 fall short of L/2 and n/2
// of wmax pass it, so the root lies between.
double growth(int n, double L, double edge) {
    const double mean = L / n, w0 = edge * mean, wmax = k_widest_cell * mean;
    double lo = 0, hi = 1;
    while (depth_after(n / 2.0, w0, hi, wmax) < L / 2) hi *= 2;
    for (int it = 0; it < 200 && hi - lo > 1e-15 * hi; ++it) {
        const double a = (lo + hi) / 2;
        (depth_after(n / 2.0, w0, a, wmax) > L / 2 ? hi : lo) = a;
    }
    return (lo + hi) / 2;
}

}  // namespace

double graded_edge_share(double d, int n, double L) {
    if (!(d > 0) || n < 1 || !(L > 0)) return k_edge_cell;
    return std::clamp(d / k_front_cells / (L / n), k_narrowest_edge_cell, k_edge_cell);
}

double edge_graded_node(int i, int n, double L, double edge) {
    if (i <= 0) return 0;
    if (i >= n) return L;
    // The set-up asks for every node of one axis many times: the growth of
    // the last (n, L, edge) is kept.
    thread_local int last_n = -1;
    thread_local double last_L = 0, last_edge = 0, last_alpha = 0;
    if (n != last_n || L != last_L || edge != last_edge) {
        last_alpha = growth(n, L, edge);
        last_n = n;
        last_L = L;
        last_edge = edge;
    }
    const double mean = L / n;
    const double w0 = edge * mean, wmax = k_widest_cell * mean;
    if (2 * i <= n) return depth_after(i, w0, last_alpha, wmax);
    return L - depth_after(n - i, w0, last_alpha, wmax);
}
