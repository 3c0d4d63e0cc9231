#include "output/text_writer.h"

#include "output/output_model.h"
#include "output/file_headers.h"
#include "output/run_steps.h"

void text_writer::begin_run(const output_model& c, bool resumed) {
    // A resumed run appends to files that have their headers already.
    if (resumed) return;
    write_secondary_file_headers(c, c.output.entity_files);
    write_cell_file_headers(c, c.output.fields);
    write_loss_file_header(c);
}

void text_writer::write_step(const step_view& s) {
    const output_model& c = s.state;  // the records and cells the blocks print
    if (is_saved_step(c)) {
        if (c.multipole == 1) c.save_sector_table();
        if (c.output.entity_files) {
            c.save_surface();
            c.save_edge();
        }
        c.save_3d(c.output.fields);
        if (c.plane == 1) c.save_plane();
    }
    if (c.magnet == 1) c.save_flux_pump();
    c.save_loss();
    if (!is_saved_step(c)) return;
    if (c.ncz == 1)
        c.save_Tz();
    else
        c.save_AV();
}

void text_writer::end_run(const output_model&) {}

std::vector<std::string> appended_result_files(const output_model& c) {
    std::vector<std::string> f = {"output_Jx.txt",      "output_Jy.txt",      "output_Jz.txt",
                                  "output_dTz.txt",     "output_dTx.txt",     "output_dTy.txt",
                                  "output3Dz.txt",      "cross_sectionX.txt", "cross_sectionY.txt",
                                  "output3Dx.txt",      "output3Dy.txt",      "loss.txt",
                                  "Tz.txt",             "loss_inductive.txt"};
    if (c.magnet == 1) f.insert(f.end(), {"Flux_Pump.txt", "Flux_Pump_Line.txt"});
    if (c.plane == 1) f.insert(f.end(), {"output_plane.txt", "cross_plane.txt"});
    if (c.ncz != 1) f.push_back("outputAV.txt");
    return f;
}
