// The state of a run, split by role. class_cube derives from all of them
// (and from config), so every member keeps its short physics name.
//
//   grid_state  fixed once the configuration is read and the geometry set
//               up: derived sizes and constants, the entity records, the
//               sector layout, the observation box, and the free labels of
//               the file read
//   operators   interaction matrices, field kernels, the expansion sectors
//               with their near lists, the measured Jc table, and the
//               whole-grid sums that apply them
//   step_state  what a time step changes and a restart would need: the step
//               index and time, the effective dt, thetaBa and Bamax, the
//               applied field and current of the present and previous step
//   loss_state  powers, energies and moments carried from step to step
//
// The per-entity state (edge T, surface J and Aa, cell results) stays in the
// records of grid_state: the hot loops read geometry and state of an entity
// together.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "driver/records.h"

class potential_sums;

// Labels of a positional input.txt that name no entry of the table: the
// 1-based position of the entry and the label as written.
using free_label_list = std::vector<std::pair<int, std::string>>;

struct grid_state {
    // ---- constants and derived sizes ----
    double pi = 0, eps0 = 0, mu0 = 0;
    int ncx = 0;
    int cube = 0;
    double cx = 0, cy = 0, cz = 0;
    int ngroups = 0;
    int ncells = 0, nnx = 0, nny = 0, nnz = 0, nnodes = 0;
    int nsurx = 0, nsury = 0, nsurz = 0;
    int nedgex = 0, nedgey = 0, nedgez = 0;
    double zm0 = 0, Mr = 0;
    double T = 0;  // period of the applied waveform, 1/f
    double vtotal = 0;
    double Upe = 0, Nh = 0;
    double eps = 0;
    double rho = 0;
    // Jc of the linear-material cells: the configured Jol, or Ec/rho when
    // that is 0 and a resistivity is given.
    double Jol = 0;
    double vzero[3] = {0, 0, 0};
    double uBa[3] = {0, 0, 0};
    int ncp = 0;
    double cxp = 0, cyp = 0, czp = 0;

    // ---- sectors (matrices/sectors.cpp) ----
    // Sector size and the shifts of groups 2 and 3 per axis, as configured or,
    // where the configured size is 0, as chosen by choose_sectors().
    int nscx = 0, nscy = 0, nscz = 0;
    int shiftx1 = 0, shiftx2 = 0, shifty1 = 0, shifty2 = 0, shiftz1 = 0, shiftz2 = 0;
    int nxsec = 0, nysec = 0, nzsec = 0;
    int nsx1 = 0, nsy1 = 0, nsz1 = 0, nsx2 = 0, nsy2 = 0, nsz2 = 0, nsx3 = 0, nsy3 = 0, nsz3 = 0;
    int nsall1 = 0, nsall2 = 0, nsall3 = 0, nsall = 0;
    // Cell ranges of the sectors of the group last given to nrange(g): one
    // set of arrays shared by the three groups, rewritten at every group.
    std::vector<int> sec_i0, sec_i1, sec_j0, sec_j1, sec_k0, sec_k1;

    // ---- records (grid/) ----
    std::vector<node_rec> nodes;
    std::vector<edge_rec> edgesX, edgesY, edgesZ;
    std::vector<surface_rec> surX, surY, surZ;
    std::vector<cell_rec> cells;

    // ---- observation box: cell centres, 3 doubles per observation cell ----
    std::vector<double> rcp;

    // ---- the configuration file as read ----
    // Labels are free text: those that name no entry, in file order ("unused"
    // at entries 12 and 88, their old name, is not listed).
    free_label_list free_labels;
};

struct operators {
    // ---- expansion sectors (matrices/multipole.cpp) ----
    int nsxe = 0, nsye = 0, nsze = 0, nseall = 0;
    std::vector<esector_rec> esectors;
    std::vector<int> esc_i0, esc_i1, esc_j0, esc_j1, esc_k0, esc_k1;
    std::vector<int> esx_i0, esx_i1, esx_j0, esx_j1, esx_k0, esx_k1;
    std::vector<int> esy_i0, esy_i1, esy_j0, esy_j1, esy_k0, esy_k1;
    std::vector<int> esz_i0, esz_i1, esz_j0, esz_j1, esz_k0, esz_k1;
    // Expansion matrices, row-major [surface * nseall + sector].
    std::vector<double> emAx, emAy, emAz;
    // Near lists, one per expansion sector and direction (all surfaces of a
    // sector share it): rijkX[n] lists the X-surfaces near sector n.
    std::vector<std::vector<int>> rijkX, rijkY, rijkZ;
    // Distance tables per direction, row-major [surface * nseall + sector]:
    // dis3 = mu0/(4 pi |r|^3), disx/disy/disz = components of r.
    std::vector<double> dis3X, disxX, disyX, diszX;
    std::vector<double> dis3Y, disxY, disyY, diszY;
    std::vector<double> dis3Z, disxZ, disyZ, diszZ;

    // ---- interaction matrices (matrices/) ----
    std::vector<double> cmAx, cmAy, cmAz;
    // Full layout: row p of an nsur x nsur symmetric matrix holds entries
    // q = p .. nsur-1; row p starts at full_row_offset(p, nsur).
    std::vector<double> mAx, mAy, mAz;
    std::vector<double> cmHxyz, cmHxzy, cmHyzx, cmHyxz, cmHzxy, cmHzyx;
    // Full field kernels, row-major [cell * nsur_source + surface].
    std::vector<double> mHxyz, mHxzy, mHyzx, mHyxz, mHzxy, mHzyx;
    // Observation-box kernels, row-major [obs cell * nsur_source + surface].
    std::vector<double> eHxyz, eHxzy, eHyzx, eHyxz, eHzxy, eHzyx;
    std::vector<double> snAx, snAy, snAz;

    // ---- measured Jc table, [row * nJcth + entry] ----
    std::vector<jcb_entry> jcb;

    // ---- the whole-grid sums (matrices/potential_sums.h), chosen once ----
    std::shared_ptr<potential_sums> sums_;
};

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

struct step_state {
    int it = 0, iter = 0;
    int iterations = 0;  // sector iterations of the present step, all levels
    // Wall time of the run's phases so far [s]: set-up (configuration,
    // geometry, matrices, sectors), the sector sweeps of the steps, and their
    // fields, cell values, losses and result files.
    double setup_s = 0, converge_s = 0, results_s = 0;
    double t = 0, tp = 0;
    // Effective time step, waveform angle and amplitude: the pulse waveform
    // (Bamode 1) switches them to those of its second field.
    double dt = 0, T2 = 0, dt2 = 0;
    double thetaBa = 0, Bamax = 0;
    double Bat = 0;
    double Ba[3] = {0, 0, 0}, Bap[3] = {0, 0, 0}, dBa[3] = {0, 0, 0};
    double Is = 0, Isp = 0, dIs = 0;
    double minJc = 0;
    double htpx = 0, htnx = 0, htpy = 0, htny = 0, htpz = 0, htnz = 0;
    // An applied field is configured: the applied potential is refreshed at
    // every step, also when the waveform passes exactly through 0.
    bool Ba_on = false;

    // ---- field of the magnet at the cells, present step ----
    std::vector<double> Bmx, Bmy, Bmz;
    // ---- field in the observation box, present step (3 per cell) ----
    std::vector<double> B_Jp, Bp;
    // ---- column averages of the present step (output/) ----
    std::vector<double> avJx, avJy, avJz, avBx, avBy, avBz, avTx, avTy, avTz;
    // ---- results of the converged step that the result files report ----
    std::vector<magnet_at_cell> mag_cells;  // magnet == 1, one per cell
    flux_pump_row fp_row;                   // magnet == 1
    double Itotal = 0;  // current through the middle cross-section j = ncy/2 [A]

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
    std::vector<double> loss_ind;
    // dA of the three families kept while the estimator rebuilds it over the
    // whole grid (mirror mode keeps it only where the next group reads it).
    std::vector<double> dA_keep[3];
    // Per column of Y-surfaces (i, k): the voltage it implies and its weight.
    std::vector<double> col_V, col_w;
};
