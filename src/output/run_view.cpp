/*
 * Binds the parts of an output_model by reference, so the model must outlive the result.
 */
#include "output/run_view.h"

#include "output/output_model.h"

run_view run_view_of(const output_model& c) {
    return run_view{c, c, c, c, c.sector_boxes, c.first_step()};
}

run_parts run_parts_of(output_model& c) {
    return run_parts{c, c, c, c, c.sector_boxes, c.first_step()};
}
