// The matrices layer of the state: the operators (interaction matrices,
// field kernels, expansion sectors, the whole-grid sums) over the grid.
#pragma once

#include <cstdint>
#include <vector>

#include "grid/console_report.h"
#include "grid/grid_model.h"
#include "matrices/operator_state.h"
#include "matrices/sector_layout.h"

class operator_model;

// The sector layout of the sizes and counts of `c` (cal_sectors).
sector_layout sector_layout_of(const operator_model& c);

class operator_model : public grid_model, public operators {
public:
    // The whole-grid sums of this state's scheme, chosen once at set-up by
    // the driver (make_potential_sums into sums_, which prints the choice's
    // note); a state built by hand makes them here, saying nothing.
    potential_sums& sums();

    // =====================================================================
    // matrices/: sectors, vector-potential and field matrices, multipole
    // =====================================================================
    // Sector sizes in effect: the configured ones, and for a size of 0 the
    // size that runs fastest (kAutoSector cells, shifts 1 and 2), the whole
    // axis for the z of a tape stack, ncxs for the graded mesh.
    static constexpr int kAutoSector = 3;
    void choose_sectors();
    // A warning when two sector groups coincide along an axis: the edges
    // where their faces cross those of the third are never varied (the
    // lines the driver prints).
    console_report coinciding_groups_report() const;
    // The sector counts of the three groups from the sizes and shifts.
    void cal_sectors();
    // The cell ranges of every sector of every group, made by
    // sector_layout_of once the counts are known and the run's arrays are
    // made (nsall ranges: as many as the run's other per-sector arrays, so
    // only after the memory check).
    sector_layout sector_boxes;
    std::vector<cell_range> group_boxes(int g) const;
    void nsectortoijk(int g, int s, int& ix, int& iy, int& iz) const;
    // The console listing of the boxes of group g.
    console_report sector_group_report(int g) const;

    // The vector-potential and field matrices of the layout in effect and,
    // with plane 1, the observation-box kernels. Returns the console lines of
    // the build (it prints nothing), as do the builders below.
    console_report build_matrices();
    console_report fast_matrix_cmA();
    console_report full_matrix_mA();
    // Entry (a, b) of the vector-potential matrix of the family along axis.
    double read_cmA(int axis, int a, int b) const;
    double num_a_auto(int a, int b, int d) const;
    double num_a(int a, int b, const int* nA, const int* nB, int d) const;
    // dA rebuild after sector group g through sums().family_dA: every
    // surface (symm 1), or in mirror mode (symm 2) the box of the sectors of
    // group (g + 1) % 3, with dA zeroed elsewhere; nothing with symm 0.
    void rebuild_dA_for_group(int g);
    void set_us();
    console_report matrix_snA();
    // Offset of row p in the upper-triangle storage of an n x n matrix.
    static std::int64_t full_row_offset(std::int64_t p, std::int64_t n) {
        return p * n - p * (p - 1) / 2;
    }

    console_report fast_matrix_Hx();
    console_report full_matrix_Hx();
    void matrix_eHx();
    double read_cmHxyz(int cell, int surface) const;
    double read_cmHxzy(int cell, int surface) const;
    double read_cmHyzx(int cell, int surface) const;
    double read_cmHyxz(int cell, int surface) const;
    double read_cmHzxy(int cell, int surface) const;
    double read_cmHzyx(int cell, int surface) const;
    void magnetic_moment(int cell, double* m) const;

    void cal_e_sectors();
    void ne_range();
    double ijktosec(int ix, int iy, int iz) const;
    void save_sectors();
    console_report multipole_emA();
    // The expansion sectors' cell and surface ranges, as console lines.
    console_report ne_range_db() const;
    void vs_sadr();
    void vs_rijk1();
    void s_dis();
    void recal_e_sec();
    void multipole_expansion_av_dA();

};
