// The header lines ('#' comment lines) of the per-step result files. A fresh
// run writes them once, at its start (text_writer::begin_run), for the files
// its configuration writes, so that they head the files whatever the first
// step is; the step blocks follow them. Each group is defined beside the
// writer of its files' rows.
#pragma once

#include <string>

#include "grid/output_settings.h"
#include "output/result_file.h"

struct run_view;

// Appends `text` to the file at `path`.
inline void append_text(const std::string& path, const char* text) {
    result_file out(path);
    out << text;
    out.close();
}

// output3Dz/x/y as far as `fields` writes them, cross_sectionX/Y, and
// Flux_Pump, Flux_Pump_Line with a magnet (cell_files.cpp). A file left out
// stays as the start of the run left it: empty.
void write_cell_file_headers(const run_view& c, text_fields fields);
// output_Jx/Jy/Jz and output_dTz/x/y with `entity_files`, output_plane and
// cross_plane with the observation box, outputAV for a bulk
// (secondary_files.cpp).
void write_secondary_file_headers(const run_view& c, bool entity_files);
// The two comment lines of loss.txt (loss_file.cpp).
void write_loss_file_header(const run_view& c);
