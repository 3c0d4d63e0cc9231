// The minimum of a convex function of one variable from its slope and
// curvature: the line search of the level iterations' moves.
#pragma once

#include <cmath>

// The minimum of a convex function on [lo, hi] from the start a, given its
// slope d1 and curvature d2 (slope(a, d1, d2)), the slope negative at lo
// and positive at hi: Newton's method kept inside the bracket of the
// slope's sign change, and a halving of the bracket wherever a Newton step
// would leave it or would be more than half the step before it (Newton's
// method then converges too slowly). A power law of a high exponent is
// steep: from beyond the minimum a Newton step on a^26 goes back by 1/25 of
// the way only, and plain Newton's method from a = 1, stopped after 8
// steps, ended far up the wall, where the move was thrown away (the 32^3
// cube of bench_steps, first 3 steps: the first conjugate move of every
// level with the coarsest T step). Ends when a step is below 1e-3 of a,
// after at most 60 evaluations.
template <class Slope>
double line_minimum(Slope&& slope, double a, double lo, double hi) {
    double d1 = 0, d2 = 0;
    double last_step = 2 * (hi - lo);
    for (int k = 0; k < 60; ++k) {
        slope(a, d1, d2);
        if (d1 < 0)
            lo = a;
        else
            hi = a;
        double next = d2 > 0 ? a - d1 / d2 : 0.5 * (lo + hi);
        if (!(next > lo && next < hi) || std::fabs(next - a) > 0.5 * last_step)
            next = 0.5 * (lo + hi);
        last_step = std::fabs(next - a);
        if (last_step <= 1e-3 * std::fabs(next)) return next;
        a = next;
    }
    return a;
}
