// data/loss_inductive.txt: one row per converged step with the loss power
// from the inductive field, the voltage across the piece and the power of
// the current supply, and their energies over the period so far
// (solver/inductive_loss.cpp computes them). Written beside loss.txt, which
// keeps its layout; also under --reference, as an addition.
#pragma once

#include "output/result_writer.h"

class inductive_loss_writer : public result_writer {
public:
    void begin_run(const run_view& c, bool resumed) override;
    void write_step(const step_view& s) override;
    void end_run(const run_view&) override {}
};
