// The state object of the solver.
//
// One class_cube holds the whole model: configuration, derived sizes, the
// grid records, the interaction matrices, the sector ranges and the loss
// accumulators. class_mcube adds the sector set-up and the time loop. The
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
#include <stdexcept>
#include <string>
#include <vector>

// A configuration or input error: reported as one line and exit status 2.
struct config_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A failure to write or read a data file: reported as one line, exit status 1.
struct io_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct node_rec {
    int i, j, k;
    double rc[3];
    double rec[3];
};

struct edge_rec {
    int i, j, k;
    int sur[4];
    int cell[4];
    int mirror[7];
    double rc[3];
    double rec[3];
    double len;
    double T, dT, dT0;
};

// The expansion-sector near lists and distance tables (rijk, dis3, disx,
// disy, disz) are kept outside the record, in class_cube, because all
// surfaces of one expansion sector share them or they are large.
struct surface_rec {
    int i, j, k;
    int edge[4];
    int mirror[7];
    int sadr[3];
    int nrijk;
    double X[3];
    double rec[3];
    double size[3];
    double S;
    double J, dJ, Jn;
    double V;
    double Aa, dAa, dA;
    double us;
    double Is, dIs;
    double dAs;
};

struct cell_rec {
    int i, j, k;
    double rc[3];
    double rec[3];
    double size[3];
    double vol;
    double J[3];
    double eJ[3];
    double loss;
    double B_J[3];
    double B[3];
    double theta;
    double pB[3];
    double A_a[3];
    double Jc;
    double Jcpar;
    double N;
    double T[3];
    double m[3];
    double U;
    double E[3];
    double Js[3];
};

struct esector_rec {
    int i, j, k;
    double J[3];
    double rcX[3], rcY[3], rcZ[3];
    double vol[3];
    double PX[3], PY[3], PZ[3];
};

// One entry of the measured Jc(B, theta) table.
struct jcb_entry {
    double pos, B, theta, Jc, n;
};

class class_cube {
public:
    // ---- configuration (input.txt, 89 entries; see driver/input.cpp) ----
    double Lx = 0, Llx = 0, Ly = 0, Lz = 0;
    int matrix_mode = 0;
    int ncxs = 0, ncxl = 0, ncy = 0, ncz = 0;
    int ntapes = 0, nczt = 0, unused12 = 0;
    double dtape = 0, dgap = 0;
    int numA = 0;
    double tolA = 0;
    double Bamax = 0, Bamax2 = 0;
    int Bamode = 0;
    int plane = 0;
    double Ismax = 0;
    double xplane = 0, yplane = 0, zplane = 0;
    double Lxp = 0, Lyp = 0, Lzp = 0;
    int ncxp = 0, ncyp = 0, nczp = 0;
    double phiBa = 0, thetaBa = 0, thetaBa2 = 0;
    double mesh = 0;
    double rel = 0;
    int nBdep = 0, nJcth = 0, nJcB = 0;
    double symm = 0;
    double Ec = 0;
    double Jc = 0;
    double Jol = 0;
    int cellvar = 0;
    double rhoff = 0, lrho = 0;
    double Jcpa = 0, Jcpe = 0;
    double B0 = 0;
    double N = 0, Nl = 0;
    double alpha = 0;
    double f = 0, f2 = 0;
    int ns = 0, step = 0;
    double tolJ = 0;
    int shape = 0;
    int threads = 0;
    int nscx = 0, nscy = 0, nscz = 0;
    int shiftx1 = 0, shiftx2 = 0, shifty1 = 0, shifty2 = 0, shiftz1 = 0, shiftz2 = 0;
    int multipole = 0;
    int nscxe = 0, nscye = 0, nscze = 0;
    int nnear = 0;
    int magnet = 0, magmove = 0;
    double Br = 0, Lmag = 0, Dmag = 0, nloops = 0;
    double xm1 = 0, xm2 = 0, Rm = 0, xm0 = 0, gapm = 0, angm0 = 0;
    int nmag = 0, magarr = 0;
    double dym = 0;
    int unused88 = 0;
    int magrot = 0;

    // ---- derived values ----
    double pi = 0, eps0 = 0, mu0 = 0;
    int ncx = 0;
    int cube = 0;
    double cx = 0, cy = 0, cz = 0;
    int ngroups = 0;
    int ncells = 0, nnx = 0, nny = 0, nnz = 0, nnodes = 0;
    int nsurx = 0, nsury = 0, nsurz = 0;
    int nedgex = 0, nedgey = 0, nedgez = 0;
    double zm0 = 0, Mr = 0;
    double T = 0, dt = 0, T2 = 0, dt2 = 0;
    double vtotal = 0;
    double Upe = 0, Nh = 0;
    double eps = 0;
    double rho = 0;
    double vzero[3] = {0, 0, 0};
    double uBa[3] = {0, 0, 0};
    int ncp = 0;
    double cxp = 0, cyp = 0, czp = 0;

    // ---- sectors (matrices/sectors.cpp) ----
    int nxsec = 0, nysec = 0, nzsec = 0;
    int nsx1 = 0, nsy1 = 0, nsz1 = 0, nsx2 = 0, nsy2 = 0, nsz2 = 0, nsx3 = 0, nsy3 = 0, nsz3 = 0;
    int nsall1 = 0, nsall2 = 0, nsall3 = 0, nsall = 0;
    std::vector<int> sec_i0, sec_i1, sec_j0, sec_j1, sec_k0, sec_k1;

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

    // ---- records (grid/) ----
    std::vector<node_rec> nodes;
    std::vector<edge_rec> edgesX, edgesY, edgesZ;
    std::vector<surface_rec> surX, surY, surZ;
    std::vector<cell_rec> cells;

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

    // ---- observation box ----
    std::vector<double> rcp, B_Jp, Bp;  // 3 doubles per observation cell

    // ---- column averages (output/) ----
    std::vector<double> avJx, avJy, avJz, avBx, avBy, avBz, avTx, avTy, avTz;

    // ---- measured Jc table, [row * nJcth + entry] ----
    std::vector<jcb_entry> jcb;

    // ---- magnet ----
    std::vector<double> Bmx, Bmy, Bmz;
    std::vector<double> fp_Ee, fp_DeltaV;  // flux-pump history, index it

    // ---- time-step state ----
    int it = 0, iter = 0;
    double t = 0, tp = 0;
    double Bat = 0;
    double Ba[3] = {0, 0, 0}, Bap[3] = {0, 0, 0}, dBa[3] = {0, 0, 0};
    double Is = 0, Isp = 0, dIs = 0;
    double minJc = 0;
    double htpx = 0, htnx = 0, htpy = 0, htny = 0, htpz = 0, htnz = 0;

    // ---- loss accumulators ----
    double Ph = 0, Px = 0, Pxp = 0, Pl = 0, Ps = 0, Plp = 0, Psp = 0;
    double Qt = 0, Qs = 0, Ql = 0, Qm = 0, Qm2 = 0;
    double mp[3] = {0, 0, 0};

    // ---- run-control flags set by the implementation ----
    bool jcb_warned = false;  // one warning per run when the Jc table is left
    // An applied field is configured: the applied potential is refreshed at
    // every step, also when the waveform passes exactly through 0.
    bool Ba_on = false;
    bool l_warned = false;  // one warning per run when the relaxation factor hits 0

    // =====================================================================
    // driver/: configuration, files, excitation
    // =====================================================================
    // Reads, checks and derives the configuration from `path`, allocates the
    // arrays. Throws config_error for an unusable configuration; nothing is
    // written to disk before the whole file has been checked.
    void input(const std::string& path = "input.txt");
    void echo_input() const;  // console echo, part one and the derived lines
    void clear_files();
    void save_par();
    void set_Ba(int it);
    void set_Is(int it);
    void time_variable();
    void set_Jc(int it);
    void save_temp();
    void damping(double l);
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
    void cal_sectors();
    void nrange(int g);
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
    void update_dTz(int edge, double h, int sector);
    void update_dTx(int edge, double h, int sector);
    void update_dTy(int edge, double h, int sector);
    void sector_iter(int sector);

    double xdiss_UJ(const double* J, double Jc, const double* B, double n, int cell);
    void ES_EJ(const double* J, int cell, double n, double Jc, const double* B, double* E) const;
    double L3(int cell, const double* J);
    double U(int cell);
    void U_dTz(int edge);
    void U_dTx(int edge);
    void U_dTy(int edge);
    double UeZ(int edge, double d1, double d2, double d3, double d4);
    double UeX(int edge, double d1, double d2, double d3, double d4);
    double UeY(int edge, double d1, double d2, double d3, double d4);
    void recal_U();

    double cell_theta(int c) const;
    void recal_theta();
    double JcB(double* B, double Jc, double theta);
    void initial_Jc(double& minJc);
    void critical_Jc();
    void load_Jcbdata();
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
    void loss();

    // =====================================================================
    // output/: result files
    // =====================================================================
    void save_3d();
    void save_surface();
    void save_edge();
    void save_plane();
    void cal_AV();
    void save_AV();
    void save_Tz();
};

class class_mcube : public class_cube {
public:
    void init();
    void cycle_dt();
};
