#include "output/text_writer.h"

#include "driver/class_cube.h"

void text_writer::begin_run(const class_cube&, bool) {}

void text_writer::write_step(const class_cube& cc) {
    // TODO(output): the writers still compute the flux-pump values, the
    // total current and the loss of the step; until they are moved into the
    // step's results they need the state writable.
    class_cube& c = const_cast<class_cube&>(cc);
    c.save_surface();
    c.save_edge();
    c.save_3d();
    if (c.plane == 1) c.save_plane();
    c.loss();
    if (c.ncz == 1) {
        c.save_Tz();
    } else {
        c.cal_AV();
        c.save_AV();
    }
}

void text_writer::end_run(const class_cube&) {}
