// The output layer of the state: the results that only the files report
// and the step's blocks of the result files.
#pragma once

#include "solver/solver_model.h"

class output_model : public solver_model {
public:
    // =====================================================================
    // output/: results of the converged step and the result files
    // =====================================================================
    // Results that only the files report (step_results.cpp), computed by
    // finish_step before the files are written.
    // Magnet field at the cells, flux-pump voltages (also into fp_Ee,
    // fp_DeltaV), force and gap (fp_row); then sets t = it * dt.
    void flux_pump_step();
    void cross_section_current();  // Itotal
    void cal_AV();                 // column averages av*
    // The step's block of the result files (text_writer): they read the
    // state only.
    // The per-cell files: output3Dz (unless `fields` is none), output3Dx/y
    // (xyz), the cross-sections, and Flux_Pump_Line with a magnet.
    void save_3d(text_fields fields) const;
    // Flux_Pump.txt's row of the step, Flux_Pump_Accu.txt at the last step
    // (magnet == 1).
    void save_flux_pump() const;
    void save_surface() const;
    void save_edge() const;
    void save_plane() const;
    void save_loss() const;
    void save_AV() const;
    void save_Tz() const;
    void save_sector_table() const;  // sector.txt, multipole == 1

};
