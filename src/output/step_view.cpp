/*
 * Copies the counters and time but refers to the rest, so `v` must outlive the view.
 */
#include "output/step_view.h"

step_view view_of(const run_view& v) {
    const step_state& s = v.now;
    return step_view{s.it, v.first_step, v.grid.step, s.t,        s.iter, s.iterations,
                     s,    v.losses,     s,           v.grid.ctx, v};
}
