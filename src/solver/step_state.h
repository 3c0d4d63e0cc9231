// What a time step changes and a restart would need (step_state: the step
// index, the T step sizes and the convergence control, with the step's
// excitation, excitation_state: time, the effective dt, thetaBa and Bamax,
// the applied field and current of the present and previous step, and the
// results only the files report, step_report), and the powers, energies
// and moments carried from step to step (loss_state).
#pragma once

#include <vector>

// Field of the permanent magnet at one cell, as the cell and flux-pump
// files report it.
struct magnet_at_cell {
    double Aphi = 0, Bmagr = 0, Bx = 0, By = 0, Bz = 0;
};

// The flux-pump figures of one step (a row of Flux_Pump.txt): the voltages
// along the tape [V], the height of the magnet over the tape [mm] and the
// force on the sample [N].
struct flux_pump_row {
    double Eav = 0, Ee = 0, DeltaV = 0, DAa = 0, DAs = 0;
    double Eav_c = 0, DAs_c = 0, DeltaV_c = 0;
    double DeltaZ = 0;
    double F[3] = {0, 0, 0};
};

// The excitation of the present step: its time, the effective time step
// and waveform, the applied field and the transport current of this and the
// previous step (driver/excitation.cpp sets them).
struct excitation_state {
    double t = 0, tp = 0;
    // Effective time step, waveform angle and amplitude: the pulse waveform
    // (Bamode 1) switches them to those of its second field.
    double dt = 0, T2 = 0, dt2 = 0;
    double thetaBa = 0, Bamax = 0;
    double Bat = 0;
    double Ba[3] = {0, 0, 0}, Bap[3] = {0, 0, 0}, dBa[3] = {0, 0, 0};
    double Is = 0, Isp = 0, dIs = 0;
    // An applied field is configured: the applied potential is refreshed at
    // every step, also when the waveform passes exactly through 0.
    bool Ba_on = false;
    // ---- field of the magnet at the cells, present step ----
    std::vector<double> Bmx, Bmy, Bmz;
};

// Results of the converged step that only the result files report.
struct step_report {
    // ---- column averages of the present step (output/) ----
    std::vector<double> avJx, avJy, avJz, avBx, avBy, avBz, avTx, avTy, avTz;
    std::vector<magnet_at_cell> mag_cells;  // magnet == 1, one per cell
    flux_pump_row fp_row;                   // magnet == 1
    double Itotal = 0;  // current through the middle cross-section j = ncy/2 [A]
};

struct step_state : excitation_state, step_report {
    int it = 0, iter = 0;
    int iterations = 0;  // sector iterations of the present step, all levels
    // Wall time of the run's phases so far [s]: set-up (configuration,
    // geometry, matrices, sectors), the sector sweeps of the steps, and their
    // fields, cell values, losses and result files.
    double setup_s = 0, converge_s = 0, results_s = 0, files_s = 0;
    // On several ranks, the parts of the sector sweeps [s]: this rank's own
    // sectors, its wait for the slowest rank at the end of each group, the
    // exchange of dT, the dA rebuilds, the field updates, and the work on
    // the whole grid every rank repeats (U of the cells before each group;
    // dJ from dT, damping and mirror images after it).
    double own_sectors_s = 0, rank_wait_s = 0, exchange_s = 0, rebuild_s = 0, field_s = 0;
    double whole_grid_s = 0;
    double minJc = 0;
    // The step sizes of T of the edges of each axis (0 x, 1 y, 2 z): the
    // positive and the negative step.
    double htp[3] = {0, 0, 0}, htn[3] = {0, 0, 0};

    // Convergence control carried from iteration to iteration, also across
    // levels and steps: the number of edges whose dT changed in the last one.
    int edges_changed = 0;
    // dT of the carrying edges before the present sector group (X, Y, Z
    // families): the group's own move is what the default method damps.
    std::vector<double> dT_group[3];

    // ---- how the step stands in time (driver/time_integrator.h) ----
    // The current paired with the step's E in the loss estimators lies
    // E_lag of the step's change before its end (1/2: mid-step).
    double E_lag = 0.5;
    // E and the power density E.J of every cell at the step's end (4 per
    // cell: Ex, Ey, Ez, E.J) where the time rule gives them otherwise than
    // from the step's J: the extrapolated step's 2 (E, E.J)(J of the halves)
    // - (E, E.J)(J of the whole step). Empty: E(J) and E(J).J.
    std::vector<double> E_end;
    // Sub-step of the step in progress (0 the step itself): part of the key
    // of the minimisation's tables, which hold for one set of potentials.
    int substep = 0;
    int trial_stamp() const { return 4 * it + substep; }

    // ---- one warning per run ----
    bool jcb_warned = false;  // the Jc table is left
    bool l_warned = false;    // the relaxation factor hits 0
};

struct loss_state {
    // Powers of the present step [W]: Ph every cell, Px the cells counted
    // towards the energies (zero outside the periodic part of the cycle), Pl
    // the linear material, Ps the superconductor; *p those of the previous
    // step (loss.txt's first rows report them).
    double Ph = 0, Px = 0, Pxp = 0, Pl = 0, Ps = 0, Plp = 0, Psp = 0, Php = 0;
    double Qt = 0, Qs = 0, Ql = 0, Qm = 0, Qm2 = 0;
    // Magnetic moment [A m^2] of the last step whose loss was computed (after
    // loss(), that of the present step); Mv the magnetisation mp / vtotal
    // [A/m], Mea its component along the applied field direction uBa.
    double mp[3] = {0, 0, 0};
    double Mv[3] = {0, 0, 0}, Mea = 0;
    // Largest |Mv| of the steps written so far [A/m] (the run summary).
    double Mpeak = 0;
    std::vector<double> fp_Ee, fp_DeltaV;  // flux-pump history, index it

    // ---- the inductive estimator (solver/inductive_loss.cpp) ----
    // Pi the loss power of the step from the inductive field [W], and per
    // cell loss_ind [W] (sums to Pi); Ism the transport current at mid-step
    // [A], Vs the voltage across the piece [V] and Pv = Ism*Vs the power of
    // the current supply [W]. Qi and Qv are their energies over one period,
    // the steps that end in (T/4, 5T/4] [J].
    double Pi = 0, Qi = 0, Ism = 0, Vs = 0, Pv = 0, Qv = 0;
    // Estimated relative error of the loss per cycle from the tolerance and
    // from the time step (driver/level_tolerance.h, driver/time_integrator.h);
    // negative where the method gives none (--reference).
    double Q_err_tol = -1, Q_err_dt = -1;
    // The grid's part (driver/grid_error.h), negative where not estimated.
    double Q_err_grid = -1;
    // The estimate in all: its parts added, the grid's where it is known.
    double loss_error() const { return Q_err_tol + Q_err_dt + (Q_err_grid > 0 ? Q_err_grid : 0); }
    std::vector<double> loss_ind;
    // dA of the three families kept while the estimator rebuilds it over the
    // whole grid (mirror mode keeps it only where the next group reads it).
    std::vector<double> dA_keep[3];
    // Per column of Y-surfaces (i, k): the voltage it implies and its weight.
    std::vector<double> col_V, col_w;
};
