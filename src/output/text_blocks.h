// The step's block of each text result file (text_writer::write_step): they
// read the parts of the state only (output/run_view.h); every value written
// was computed by finish_step.
#pragma once

#include "grid/output_settings.h"

struct run_view;

// The per-cell files: output3Dz (unless `fields` is none), output3Dx/y
// (xyz), the cross-sections, and Flux_Pump_Line with a magnet
// (cell_files.cpp).
void save_3d(const run_view& c, text_fields fields);
// Flux_Pump.txt's row of the step, Flux_Pump_Accu.txt at the last step
// (magnet == 1).
void save_flux_pump(const run_view& c);
// output_Jx/Jy/Jz, output_dTz/x/y, output_plane and cross_plane, outputAV
// and its Tz, Tz of a film, sector.txt (multipole == 1) (secondary_files.cpp).
void save_surface(const run_view& c);
void save_edge(const run_view& c);
void save_plane(const run_view& c);
void save_AV(const run_view& c);
void save_Tz(const run_view& c);
void save_sector_table(const run_view& c);
// loss.txt's rows of the step (loss_file.cpp).
void save_loss(const run_view& c);
