#include "output/step_view.h"

step_view view_of(const run_view& v) {
    return step_view{v.now.it, v.first_step,   v.grid.step, v.now.t,      v.now.iter, v.now.iterations,
                     v.now,    v.losses,       v.now,       v.grid.ctx, v};
}
