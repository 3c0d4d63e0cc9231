// The state object of the solver.
//
// One class_cube holds the whole model. Its data come from role structs:
// the configuration (driver/config.h) and the grid, operator, step and loss
// state (driver/state.h); the run context says where results and console
// lines go. class_mcube adds the sector set-up and the time loop. The
// operations are declared here once and defined in the folder of the
// subsystem they belong to (grid/, matrices/, solver/, output/, kernels/,
// driver/).
//
// Glossary of the terse physics names:
//   T, dT    current vector potential on an edge, and its change within the
//            present time step [A/m]; dT0 is dT at the start of an iteration
//   J, dJ    current density through a surface (normal component) and its
//            change in the step [A/m^2]; Jn = J + dJ (field evaluation)
//   dA       vector-potential change at a surface caused by dJ of all
//            surfaces of the same family
//   Aa, dAa  applied vector potential (field or magnet) and its change
//   dAs      source term of the transport current (Y-surfaces)
//   V        volume attached to a surface; S its area
//   U        dissipation function of a cell at its present current [W/m^3]
//   htpz..   step sizes of T: h, t(=T), p/n (positive/negative), x/y/z edge
//   cmA*     compressed (translation-invariant) vector-potential matrices
//   mA*      full (upper-triangle) vector-potential matrices
//   cmH/mH/eH field kernels: compressed, full, observation box; the three
//            letters name field component, current component, distance axis
//   symm     0 one sector; 1 three shifted sector groups; 2 the same over the
//            lower half of each axis with mirror symmetry
//   rel      material law: 1 constant Jc, 2 Jc(B), 3 table, 4 anisotropic,
//            5 flux flow
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "driver/config.h"
#include "driver/records.h"
#include "driver/run_context.h"
#include "driver/state.h"
#include "solver/trial_cache.h"

class class_cube : public config,
                   public grid_state,
                   public operators,
                   public step_state,
                   public loss_state {
public:
    // The configured Bamax, thetaBa, Jol and sector layout are the entries as
    // read (config::Bamax, ...); these names denote the values in effect.
    using step_state::Bamax;
    using step_state::thetaBa;
    using grid_state::Jol;
    using grid_state::nscx;
    using grid_state::nscy;
    using grid_state::nscz;
    using grid_state::shiftx1;
    using grid_state::shiftx2;
    using grid_state::shifty1;
    using grid_state::shifty2;
    using grid_state::shiftz1;
    using grid_state::shiftz2;

    run_context ctx;

    // Not state: values recomputable from it, which the minimisation keeps
    // between sector visits (solver/trial_cache.h). Sized by allocate().
    trial_cache trials;

    // The run's first time step: 1, or the start of the pulse's decay a
    // quarter period in (Bamode 1). Defined in driver/time_loop.cpp.
    int first_step() const;

    // The whole-grid sums of this state's scheme, made on first use.
    potential_sums& sums();

    // Material of a cell. The Jc updates tell the linear material by the Jc
    // it was given at set-up (Jol); the loss split tells it by the exponent
    // (Nl for the linear material, N for the superconductor). The two tests
    // differ only where a superconducting cell's Jc(B) or n(B) lands exactly
    // on the linear value.
    bool has_linear_Jc(const cell_rec& c) const { return c.Jc == Jol; }
    bool has_linear_exponent(const cell_rec& c) const { return c.N == Nl; }
    bool has_sc_exponent(const cell_rec& c) const { return c.N == N; }

    // =====================================================================
    // driver/: configuration, files, excitation
    // =====================================================================
    // Reads, checks and derives the configuration from `path` (by key when it
    // ends in ".toml", by position otherwise), allocates the arrays. Throws
    // config_error for an unusable configuration; nothing is written to disk
    // before the whole file has been checked. Without `make_arrays` (a
    // check of the configuration) only the sizes are derived: no array of
    // the run is made.
    void input(const std::string& path = "input.txt", bool make_arrays = true);
    // One line per label of the file read that names no entry (free_labels),
    // e.g. for a check of the file; nothing when every label is a name.
    void list_free_labels(std::ostream& out) const;
    // Warnings (ctx.con.warn(), one line each) for entries that are valid but
    // unlikely to be meant: a field above 5 T, a frequency above 1 MHz, a
    // transport current in a closed sample, a run that stops inside the
    // cycle the loss integrates over, two cells across a sample dimension.
    // Never an error; called once by the run (class_mcube::init).
    void warn_implausible() const;
    void echo_input() const;  // console echo, part one and the derived lines
    // Every entry as read, with its unit, one line each (verbose console only).
    void echo_entries() const;
    // Empties the result files of a run, but those named in `keep` (a
    // resumed run keeps its per-step files); every file is opened before any
    // is emptied.
    void clear_files(const std::vector<std::string>& keep = {});
    void save_par();
    void set_Ba(int it);
    void set_Is(int it);
    void time_variable();
    void set_Jc(int it);
    void save_temp();
    void damping(double l);
    void save_group_base();
    void damp_group(double l);
    void dif(double& max, double l, int& changed);

    // =====================================================================
    // grid/: numbering (inline below), geometry, records, files, shapes
    // =====================================================================
    double xnode_rc(int i, int j, int k, int axis) const;
    void node_rc(int i, int j, int k, double* out) const;
    void edgeX_rc(int i, int j, int k, double* out) const;
    void edgeY_rc(int i, int j, int k, double* out) const;
    void edgeZ_rc(int i, int j, int k, double* out) const;
    double edgeX_lenght(int i, int j, int k) const;
    double edgeY_lenght(int i, int j, int k) const;
    double edgeZ_lenght(int i, int j, int k) const;
    void surfacex_rc(int i, int j, int k, double* out) const;
    void surfacey_rc(int i, int j, int k, double* out) const;
    void surfacez_rc(int i, int j, int k, double* out) const;
    void surfaceX_size(int i, int j, int k, double* out) const;
    void surfaceY_size(int i, int j, int k, double* out) const;
    void surfaceZ_size(int i, int j, int k, double* out) const;
    double surX_S(int n, int i, int j, int k) const;
    double surY_S(int n, int i, int j, int k) const;
    double surZ_S(int n, int i, int j, int k) const;
    double vol_infX(int i, int j, int k) const;
    double vol_infY(int i, int j, int k) const;
    double vol_infZ(int i, int j, int k) const;
    void cell_rc(int i, int j, int k, double* out) const;
    void cell_size(int i, int j, int k, double* out) const;
    double cell_vol(const double* size, int i, int j, int k) const;
    void edgeZtosurXY(int n, int& s1, int& s2, int& s3, int& s4) const;
    void edgeXtosurYZ(int n, int& s1, int& s2, int& s3, int& s4) const;
    void edgeYtosurXZ(int n, int& s1, int& s2, int& s3, int& s4) const;
    void cell_lin();
    void cell_var();
    void surf_shape();
    double xnode_prc(int i, int j, int k, int axis) const;
    double cell_rc_plane(int i, int j, int k, int axis) const;
    void save_nodes();
    void save_edges();
    void save_cells();
    void save_surfaces();

    // Numbering: n = i + A*(j + k*B), i fastest. No range checks.
    int inode(int i, int j, int k) const { return i + nnx * (j + k * nny); }
    int ijktonedgeX(int i, int j, int k) const { return i + ncx * (j + k * nny); }
    int ijktonedgeY(int i, int j, int k) const { return i + nnx * (j + k * ncy); }
    int ijktonedgeZ(int i, int j, int k) const { return i + nnx * (j + k * nny); }
    int ijktonsurX(int i, int j, int k) const { return i + nnx * (j + k * ncy); }
    int ijktonsurY(int i, int j, int k) const { return i + ncx * (j + k * nny); }
    int ijktonsurZ(int i, int j, int k) const { return i + ncx * (j + k * ncy); }
    int icell(int i, int j, int k) const { return i + ncx * (j + k * ncy); }
    int iplanecell(int i, int j, int k) const { return i + ncxp * (j + k * ncyp); }
    static void inv_ijk(int n, int A, int B, int& i, int& j, int& k) {
        k = n / (A * B);
        j = (n - k * A * B) / A;
        i = n - A * (j + k * B);
    }
    void nnodetoijk(int n, int& i, int& j, int& k) const { inv_ijk(n, nnx, nny, i, j, k); }
    void nedgeXtoijk(int n, int& i, int& j, int& k) const { inv_ijk(n, ncx, nny, i, j, k); }
    void nedgeYtoijk(int n, int& i, int& j, int& k) const { inv_ijk(n, nnx, ncy, i, j, k); }
    void nedgeZtoijk(int n, int& i, int& j, int& k) const { inv_ijk(n, nnx, nny, i, j, k); }
    void nsurXtoijk(int n, int& i, int& j, int& k) const { inv_ijk(n, nnx, ncy, i, j, k); }
    void nsurYtoijk(int n, int& i, int& j, int& k) const { inv_ijk(n, ncx, nny, i, j, k); }
    void nsurZtoijk(int n, int& i, int& j, int& k) const { inv_ijk(n, ncx, ncy, i, j, k); }
    void ncelltoijk(int n, int& i, int& j, int& k) const { inv_ijk(n, ncx, ncy, i, j, k); }
    void ncellplanetoijk(int n, int& i, int& j, int& k) const {
        inv_ijk(n, ncxp, ncyp, i, j, k);
    }

    // =====================================================================
    // matrices/: sectors, vector-potential and field matrices, multipole
    // =====================================================================
    // Sector sizes in effect: the configured ones, and for a size of 0 the
    // size that runs fastest (kAutoSector cells, shifts 1 and 2), the whole
    // axis for the z of a tape stack, ncxs for the graded mesh.
    static constexpr int kAutoSector = 3;
    void choose_sectors();
    // A warning when two sector groups coincide along an axis: the edges
    // where their faces cross those of the third are never varied.
    void warn_coinciding_groups() const;
    void cal_sectors();
    // Loads the sector ranges of group g into the range arrays and records
    // g in sector_group.
    void nrange(int g);
    int sector_group = 0;
    void nsectortoijk(int g, int s, int& ix, int& iy, int& iz) const;
    void nrange_db(int g);

    void save_matrix();
    void fast_matrix_cmA();
    void full_matrix_mA();
    double read_cmAx(int a, int b) const;
    double read_cmAy(int a, int b) const;
    double read_cmAz(int a, int b) const;
    double num_a_auto(int a, int b, int d) const;
    double num_a(int a, int b, const int* nA, const int* nB, int d) const;
    // dA rebuild after sector group g through sums().family_dA: every
    // surface (symm 1), or in mirror mode (symm 2) the box of the sectors of
    // group (g + 1) % 3, with dA zeroed elsewhere; nothing with symm 0. In
    // mirror mode it calls nrange((g + 1) % 3): the sector range arrays are
    // left set to the next group.
    void cal_av_dA(int g);
    void set_us();
    void matrix_snA();
    double surX_dA(int n) const;
    double surY_dA(int n) const;
    double surZ_dA(int n) const;
    // Offset of row p in the upper-triangle storage of an n x n matrix.
    static std::int64_t full_row_offset(std::int64_t p, std::int64_t n) {
        return p * n - p * (p - 1) / 2;
    }

    void fast_matrix_Hx();
    void full_matrix_Hx();
    void matrix_eHx();
    double read_cmHxyz(int cell, int surface) const;
    double read_cmHxzy(int cell, int surface) const;
    double read_cmHyzx(int cell, int surface) const;
    double read_cmHyxz(int cell, int surface) const;
    double read_cmHzxy(int cell, int surface) const;
    double read_cmHzyx(int cell, int surface) const;
    void magnetic_field();
    void external_magnetic_field();
    void magnetic_moment(int cell, double* m) const;

    void cal_e_sectors();
    void ne_range();
    double ijktosec(int ix, int iy, int iz) const;
    void vol_sector(int n, double* out) const;
    void sector_rc(int d, int n, double* out) const;
    void save_sectors();
    void multipole_emA();
    void ne_range_db();
    void vs_sadr();
    void vs_rijk1();
    void s_dis();
    void recal_e_sec();
    void multipole_expansion_av_dA();

    // =====================================================================
    // kernels/magnet.cpp: permanent magnet
    // =====================================================================
    void Amag(double& Aphi, double& Ax, double& Ay, double& Az, double x1, double y1, double z1,
              double x2, double y2, double z2, double alpha) const;
    void Bmag(double& Bmagr, double& Bx, double& By, double& Bz, double x1, double y1,
              double z1, double x2, double y2, double z2, double alpha) const;
    void Magloc_linear(double& x, double& y, double& z, double& alpha) const;
    void Magloc_circular(double& x, double& y, double& z, double& alpha) const;
    void Amag_cell(int n, double& Ax, double& Ay, double& Az, int dir) const;
    void set_Magnet();
    void Bmag_Save(int cell, double& Bmagr, double& Bmagx, double& Bmagy, double& Bmagz) const;
    void Amag_Save(int cell, double& Aphi) const;

    // =====================================================================
    // solver/: current from T, minimisation, laws, Jc, interpolation, loss
    // =====================================================================
    double Jx_Tdl(int s) const;
    double Jy_Tdl(int s) const;
    double Jz_Tdl(int s) const;
    void cal_dJfromdT();
    void symm_dT();
    void symm_dJ();

    double L1_x(int s, double d) const;
    double L1_y(int s, double d) const;
    double L1_z(int s, double d) const;
    double L2_x(int s, double d) const;
    double L2_y(int s, double d) const;
    double L2_z(int s, double d) const;
    double dTz(int edge, double h);
    double dTx(int edge, double h);
    double dTy(int edge, double h);
    // Both trial values of an edge of family 0 (X), 1 (Y) or 2 (Z) for the
    // level's steps, formed as the sector scan forms them (the magnetic part
    // from the step's table, the dissipation cell by cell): the bits of
    // dTx/dTy/dTz.
    void trial_pair(int family, int edge, double& vp, double& vn);
    void update_dTz(int edge, double h, int sector);
    void update_dTx(int edge, double h, int sector);
    void update_dTy(int edge, double h, int sector);
    void sector_iter(int sector);
    // Whether the edges on the open faces y = 0 and y = Ly of a bulk tape
    // (shape 5, cube 1) take the exact change of the functional as their
    // trial value, rather than the reference method's doubled terms.
    bool exact_open_faces() const;

    double xdiss_UJ(const double* J, double Jc, const double* B, double n, int cell);
    double power_law_U(const double* J, double Jc, double n) const;  // U of rel 1 to 3
    void ES_EJ(const double* J, int cell, double n, double Jc, const double* B, double* E) const;
    double L3(int cell, const double* J);
    double U(int cell);
    void U_dTz(int edge);
    void U_dTx(int edge);
    void U_dTy(int edge);
    double UeZ(int edge, double d1, double d2, double d3, double d4);
    double UeX(int edge, double d1, double d2, double d3, double d4);
    double UeY(int edge, double d1, double d2, double d3, double d4);
    // The same for family 0 (X), 1 (Y), 2 (Z) and face changes d[0..3].
    double Ue(int family, int edge, const double* d);
    // The same cell by cell: the cells (slots, in the order of Ue's sum) that
    // lie in the grid, as bits; and the terms lp[q], ln[q] of the slots in
    // `mask` for the steps dp and dn, from one read of each cell's current,
    // with the sums up, un of all four slots' terms, the bits of Ue.
    unsigned Ue_slot_mask(int family, int edge) const;
    void Ue_slots(int family, int edge, const double* dp, const double* dn, unsigned mask,
                  double* lp, double* ln, double& up, double& un);
    void recal_U();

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
    void interJ0_cell(int c, double* J) const;
    double interJs_cell(int c, int comp) const;
    void intercell_A(int c, double* A) const;
    void intercell_T(int c, double* T) const;
    void interpolation_cell();

    void local_loss(int c);
    // Powers, energies and moment of the converged step (loss_state), from
    // the cell losses and moments; prints the moment and the observation
    // cell on the console.
    void loss();
    // The loss power of the step from the inductive field (Pi, loss_ind),
    // the voltage across the piece and the supply's power (Vs, Pv), and
    // their energies over one period (Qi, Qv); reads the cell fields E of
    // interpolation_cell. In mirror mode it rebuilds dA over the whole grid
    // for itself and leaves dA as it found it.
    void inductive_loss();
    // Throws nonfinite_error, naming the step, the first quantity that is not
    // finite and where it is, unless the committed state of the step (T + dT
    // of every edge, J + dJ of every surface, the cell J, E, U and loss, the
    // step's powers, energies and magnetisation) is finite. Reads only; O(size).
    void check_finite_state() const;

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

private:
    // Phases of input() after the checks (driver/input.cpp).
    void derive_sizes();  // constants, grid and sector sizes, observation box
    void allocate();      // every array, zero-filled
    void start_state();   // period and dt, effective Jol, applied-field direction
};

// Current density of cell c: the mean of its two faces along each axis, plus
// the transport current's source density, which the cell carries (solver/
// interpolation.cpp holds the other cell values). Inline: the minimisation
// reads it for every trial step.
inline void class_cube::interJ_cell(int c, double* J) const {
    const cell_rec& r = cells[static_cast<std::size_t>(c)];
    const int i = r.i, j = r.j, k = r.k;
    const surface_rec& x0 = surX[static_cast<std::size_t>(ijktonsurX(i, j, k))];
    const surface_rec& x1 = surX[static_cast<std::size_t>(ijktonsurX(i + 1, j, k))];
    const surface_rec& y0 = surY[static_cast<std::size_t>(ijktonsurY(i, j, k))];
    const surface_rec& y1 = surY[static_cast<std::size_t>(ijktonsurY(i, j + 1, k))];
    const surface_rec& z0 = surZ[static_cast<std::size_t>(ijktonsurZ(i, j, k))];
    const surface_rec& z1 = surZ[static_cast<std::size_t>(ijktonsurZ(i, j, k + 1))];
    J[0] = 0.5 * (x0.J + x0.dJ + x1.J + x1.dJ);
    J[1] = 0.5 * (y0.J + y0.dJ + y1.J + y1.dJ);
    J[2] = 0.5 * (z0.J + z0.dJ + z1.J + z1.dJ);
    if (Ismax != 0) J[1] += r.Js[1];
}

class result_writer;
struct checkpoint_head;

class class_mcube : public class_cube {
public:
    void init();
    // The time loop, writing through the text, summary, progress and
    // checkpoint writers, or through `out`. With `resume` (a checkpoint
    // checked by check_checkpoint) the loop takes the state of the checkpoint,
    // cuts the appended result files back to its step and goes on after it.
    // Returns the exit status: 0, or 128 + the signal that stopped the run
    // after a written step.
    int cycle_dt(const checkpoint_head* resume = nullptr);
    int cycle_dt(result_writer& out, const checkpoint_head* resume = nullptr);

    // ---- phases of a time step (driver/time_loop.cpp) ----
    void excite_step();      // applied field, current, commit, magnet, Jc, T steps
    void converge_step();    // refinement levels of sector iterations
    void finish_step();      // fields, cell values and loss of the converged step
    void print_loss_summary() const;

private:
    struct level_state;
    void start_run(const checkpoint_head* resume);
    void run_step(result_writer& out);
    int stop_after_step(result_writer& out, int sig);
    bool damped_run() const;
    void run_level(double h, double ht0);
    double first_relaxation() const;
    bool iterate(level_state& L, double h);
    bool level_stuck(const level_state& L, double h);
    double sweep_groups(double l, double& field_ms);
    void minimise_group(int g, int nsec);
    void damp_back(level_state& L, double& field_ms);
    void lower_relaxation(double& l);
};
