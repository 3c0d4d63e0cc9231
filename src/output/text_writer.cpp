/*
 * Chooses which text result files a step goes to and under which conditions; the save and header
 * functions it calls do the printing. A fresh run writes the headers in begin_run, then write_step
 * passes each step on, most blocks only at saved steps. The list in appended_result_files has to
 * follow what write_step appends, so a new per-step file needs an entry there too.
 */
#include "output/text_writer.h"

#include "output/run_view.h"
#include "output/file_headers.h"
#include "output/run_steps.h"
#include "output/text_blocks.h"

void text_writer::begin_run(const run_view& c, bool resumed) {
    // A resumed run appends to files that have their headers already.
    if (resumed) return;
    write_secondary_file_headers(c, c.grid.output.entity_files);
    write_cell_file_headers(c, c.grid.output.fields);
    write_loss_file_header(c);
}

void text_writer::write_step(const step_view& s) {
    const run_view& c = s.run;  // the records and cells the blocks print
    if (is_saved_step(c)) {
        if (c.grid.multipole == 1) save_sector_table(c);
        if (c.grid.output.entity_files) {
            save_surface(c);
            save_edge(c);
        }
        save_3d(c, c.grid.output.fields);
        if (c.grid.plane == 1) save_plane(c);
    }
    // These two calls stand outside the is_saved_step tests, so they run at every step, not just
    // at the saved ones.
    if (c.grid.magnet == 1) save_flux_pump(c);
    save_loss(c);
    if (!is_saved_step(c)) return;
    if (c.grid.ncz == 1)
        save_Tz(c);
    else
        save_AV(c);
}

void text_writer::end_run(const run_view&) {}

std::vector<std::string> appended_result_files(const run_view& c) {
    std::vector<std::string> f = {"output_Jx.txt",      "output_Jy.txt",      "output_Jz.txt",
                                  "output_dTz.txt",     "output_dTx.txt",     "output_dTy.txt",
                                  "output3Dz.txt",      "cross_sectionX.txt", "cross_sectionY.txt",
                                  "output3Dx.txt",      "output3Dy.txt",      "loss.txt",
                                  "Tz.txt",             "loss_inductive.txt"};
    if (c.grid.magnet == 1) f.insert(f.end(), {"Flux_Pump.txt", "Flux_Pump_Line.txt"});
    if (c.grid.plane == 1) f.insert(f.end(), {"output_plane.txt", "cross_plane.txt"});
    // Mirrors the choice at the end of write_step: save_AV runs only when the grid has more than
    // one layer along z.
    if (c.grid.ncz != 1) f.push_back("outputAV.txt");
    return f;
}
