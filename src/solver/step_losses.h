// The losses and magnetisation of a converged step, computed from a const
// view of it: the cells' values, the step's time and applied-field change,
// and the constants they need. Only the carried figures (loss_state) change.
#pragma once

#include <vector>

#include "grid/fields.h"
#include "solver/step_state.h"

class solver_model;

struct loss_view {
    const std::vector<cell_state>& cells;  // loss and moment of every cell
    const excitation_state& step;          // t, tp, dt, dBa
    int it;
    double T, vtotal;
    const double* uBa;  // the applied field's direction
    double N, Nl;       // the exponents of the superconductor and the linear material
    // The moment history restarts at this step (loss.txt restarts its rows).
    bool restart_moment;
};

// The view of the converged step of `c`.
loss_view loss_view_of(const solver_model& c);

// The powers Ph, Px, Pl, Ps of the step (those of the step before move to
// the *p members), the moment, the magnetisation Mv and Mea, and the energies
// Qt, Ql, Qs, Qm, Qm2 carried on in `q`. `moment` receives the step's moment
// [A m^2] as summed, before its round-off components are set to 0.
void add_step_losses(const loss_view& v, loss_state& q, double* moment);
