// The solver layer of the state: the step state, the losses, the sector
// minimiser and the operations of a step on them.
#pragma once

#include "matrices/operator_model.h"
#include "solver/ej_law.h"
#include "solver/excitation.h"
#include "solver/step_state.h"
#include "solver/sector_minimiser.h"

class solver_model : public operator_model, public step_state, public loss_state {
public:
    // The configured Bamax and thetaBa are the entries as read
    // (config::Bamax, ...); these names denote the values in effect.
    using step_state::Bamax;
    using step_state::thetaBa;

    // The sector search: its trial cache, the sector group and the level's
    // relaxation state (solver/sector_minimiser.h). Sized by allocate().
    sector_minimiser minimiser;

    // The E-J law of the superconducting cells, chosen once from the
    // switches and constants by choose_law() (make_ej_law).
    ej_law law;
    void choose_law();

    // The waveform of the applied field, the transport current and the
    // magnet's motion, made once by make_excitation after the start state
    // (solver/excitation.h); the step's values are set from it.
    excitation drive;

    // The field B of every cell (sample currents, applied field, magnet),
    // and B_Jp, Bp in the observation box.
    void magnetic_field();
    void external_magnetic_field();

    // The run's first time step: 1, or the start of the pulse's decay a
    // quarter period in (Bamode 1).
    int first_step() const {
        // The pulse waveform starts at its peak, a quarter period in.
        return (sw.wave == waveform::sine || sw.wave == waveform::triangle)
                   ? 1
                   : static_cast<int>(1 + ns / 4.0);
    }

    // =====================================================================
    // solver/: current from T, minimisation, laws, Jc, interpolation, loss
    // =====================================================================
    // dJ of surface s of family `axis` (0 x, 1 y, 2 z) from the dT of its
    // four edges: their circulation over the face's area.
    double dJ_of_dT(int axis, int s) const;
    void remake_dJ_from_dT();
    // The same for shifted groups on the surfaces [first[d], last[d]) of
    // each family d alone (the surfaces a rank reads inside a sweep): the
    // bits of remake_dJ_from_dT there.
    void remake_dJ_from_dT(const std::int64_t* first, const std::int64_t* last);
    void mirror_dT();
    void mirror_dJ();

    // Whether dT alone carries a group's result: after the group dJ is made
    // again from dT and dA rebuilt from dJ (mirror symmetry 1 or 2), so the
    // sectors of the group may run on different ranks. With symm = 0 the
    // single sector keeps dJ and dA exact by its own additions.
    bool group_rebuilt_from_dT() const {
        return sw.symmetry == sector_symmetry::shifted_groups ||
               sw.symmetry == sector_symmetry::mirror;
    }
    // Whether the edges on the open faces y = 0 and y = Ly of a bulk tape
    // (shape 5, cube 1) take the exact change of the functional as their
    // trial value, rather than the reference method's doubled terms.
    bool exact_open_faces() const;

    double cell_dissipation(const double* J, double Jc, const double* B, double n, int cell);
    void electric_field(const double* J, int cell, double n, double Jc, const double* B, double* E) const;
    double U(int cell);
    void refresh_U();
    // U of the cells the trial cache covers, the only ones the sector
    // searches read: the whole grid on one rank, this rank's slab and halo
    // on several (the other cells' U is made again by refresh_U before any
    // file or the loss reads it).
    void refresh_trial_U();

    double cell_theta(int c) const;
    void recal_theta();
    // Jc of a superconducting cell in field B by the law rel; only the
    // film-normal component B[2] enters, and B is left as it is.
    double JcB(const double* B, double Jc, double theta);
    // Both set Jc of every superconducting cell and drop the in-plane
    // components of its field B (kept until the next field evaluation).
    void initial_Jc(double& minJc);
    void critical_Jc();
    // Reads and checks the measured table (rel = 3) from the data folder;
    // throws config_error naming the file. Called once, before any file of
    // the run is written.
    void read_Jc_table();
    // Per step: the console listing of the table (step 1) and the sample
    // file JcB1.txt.
    void report_Jc_table();
    double bilinear_inter_JcB(double B, double theta);
    double bilinear_inter_nB(double B, double theta);
    void recal_nB();

    void interJ_cell(int c, double* J) const;

    void local_loss(int c);
    // Powers, energies and moment of the converged step (loss_state), from
    // the cell losses and moments; prints the moment and the observation
    // cell on the console.
    void loss();
    // The loss power of the step from the inductive field (Pi, loss_ind),
    // the voltage across the piece and the supply's power (Vs, Pv), and
    // their energies over one period (Qi, Qv); reads the cell fields E of
    // interpolate_cells; with source_by_supply() it adds the source's share
    // to the cells' loss (before loss()). In mirror mode it rebuilds dA over the whole grid
    // for itself and leaves dA as it found it.
    void inductive_loss();
    // Whether the cells' E.J loss takes the transport current's source in
    // the field that balances the step, Ei + Vs/Ly (inductive_loss adds
    // it), rather than in E(J): the default method with a transport current.
    bool source_by_supply() const;
    // Throws nonfinite_error, naming the step, the first quantity that is not
    // finite and where it is, unless the committed state of the step (T + dT
    // of every edge, J + dJ of every surface, the cell J, E, U and loss, the
    // step's powers, energies and magnetisation) is finite. Reads only; O(size).
    void check_finite_state() const;

};

// Current density of cell c: the mean of its two faces along each axis, plus
// the transport current's source density, which the cell carries (solver/
// interpolation.cpp holds the other cell values). Inline: the minimisation
// reads it for every trial step.
inline void solver_model::interJ_cell(int c, double* J) const {
    const cell_rec& r = cells[static_cast<std::size_t>(c)];
    const int i = r.i, j = r.j, k = r.k;
    const surface_state& x0 = fld.surfaces[0][static_cast<std::size_t>(surface_index(0, i, j, k))];
    const surface_state& x1 = fld.surfaces[0][static_cast<std::size_t>(surface_index(0, i + 1, j, k))];
    const surface_state& y0 = fld.surfaces[1][static_cast<std::size_t>(surface_index(1, i, j, k))];
    const surface_state& y1 = fld.surfaces[1][static_cast<std::size_t>(surface_index(1, i, j + 1, k))];
    const surface_state& z0 = fld.surfaces[2][static_cast<std::size_t>(surface_index(2, i, j, k))];
    const surface_state& z1 = fld.surfaces[2][static_cast<std::size_t>(surface_index(2, i, j, k + 1))];
    J[0] = 0.5 * (x0.J + x0.dJ + x1.J + x1.dJ);
    J[1] = 0.5 * (y0.J + y0.dJ + y1.J + y1.dJ);
    J[2] = 0.5 * (z0.J + z0.dJ + z1.J + z1.dJ);
    if (Ismax != 0) J[1] += fld.cells[static_cast<std::size_t>(c)].Js[1];
}

