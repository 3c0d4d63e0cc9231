#include "output/step_view.h"

#include "output/output_model.h"
#include "output/run_steps.h"

step_view view_of(const output_model& c) {
    return step_view{c.it,      run_first_step(c), c.step, c.t, c.iter, c.iterations,
                     c,         c,                 c,      c.ctx, c};
}
