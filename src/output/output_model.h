// The output layer of the state: the results that only the files report.
// The files themselves are written from the parts of the state, each
// read-only (output/run_view.h), never from this class.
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
};
