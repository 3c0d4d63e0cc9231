#include "grid/edge_grading.h"

#include <cmath>

double edge_graded_node(int i, int n, double L) {
    if (i <= 0) return 0;
    if (i >= n) return L;
    const double half_pi = 1.5707963267948966;
    const double u = 2.0 * i / n - 1.0;
    const double g = k_edge_grading * std::sin(half_pi * u) + (1 - k_edge_grading) * u;
    return 0.5 * L * (1 + g);
}
