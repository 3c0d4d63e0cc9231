// The grid part of a run's state: fixed once the configuration is read and
// the geometry set up: derived sizes and constants, the entity records, the
// sector layout, the observation box, and the free labels of the file read.
// The per-entity state (edge T, surface J and Aa, cell results) stays in the
// records: the hot loops read geometry and state of an entity together.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "grid/records.h"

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
    // The three families, indexed by axis (0 x, 1 y, 2 z): edges along the
    // axis, surfaces normal to it.
    std::array<std::vector<edge_rec>, 3> edges;
    std::array<std::vector<surface_rec>, 3> surfaces;
    std::vector<cell_rec> cells;

    // ---- observation box: cell centres, 3 doubles per observation cell ----
    std::vector<double> rcp;
    // ---- field in the observation box, present step (3 per cell) ----
    std::vector<double> B_Jp, Bp;

    // ---- the configuration file as read ----
    // Labels are free text: those that name no entry, in file order ("unused"
    // at entries 12 and 88, their old name, is not listed).
    free_label_list free_labels;
};
