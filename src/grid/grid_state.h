// The grid part of a run's state: fixed once the configuration is read and
// the geometry set up, but for the step's `fields`. Its parts: the `mesh`
// (counts, numbering, records), the `fields` of the mesh's entities,
// the `sector_sizes` of the sector groups, the `observation_box`, and the
// constants and effective values derived from the configuration.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "grid/fields.h"
#include "grid/mesh.h"
#include "grid/records.h"

// Labels of a positional input.txt that name no entry of the table: the
// 1-based position of the entry and the label as written.
using free_label_list = std::vector<std::pair<int, std::string>>;

// The sizes of the sectors and of the three groups (matrices/sectors.cpp).
struct sector_sizes {
    // Sector size and the shifts of groups 2 and 3 per axis, as configured or,
    // where the configured size is 0, as chosen by choose_sectors().
    int nscx = 0, nscy = 0, nscz = 0;
    int shiftx1 = 0, shiftx2 = 0, shifty1 = 0, shifty2 = 0, shiftz1 = 0, shiftz2 = 0;
    int nxsec = 0, nysec = 0, nzsec = 0;
    // Sectors per axis of groups 1, 2, 3, and per group in all.
    int nsx1 = 0, nsy1 = 0, nsz1 = 0, nsx2 = 0, nsy2 = 0, nsz2 = 0, nsx3 = 0, nsy3 = 0, nsz3 = 0;
    int nsall1 = 0, nsall2 = 0, nsall3 = 0, nsall = 0;
};

// The observation box (plane 1): its cells, their centres, and the field in
// it at the present step.
struct observation_box {
    int ncp = 0;
    double cxp = 0, cyp = 0, czp = 0;
    // Cell centres, 3 doubles per observation cell.
    std::vector<double> rcp;
    // Field of the currents and in all (3 per cell).
    std::vector<double> B_Jp, Bp;
};

struct grid_state : mesh, sector_sizes, observation_box {
    // The per-entity values of the step, by the mesh's numbering; sized and
    // given their start values with the records (build_records).
    fields fld;

    // ---- constants and effective values ----
    double pi = 0, eps0 = 0, mu0 = 0;
    int ngroups = 0;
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

    // ---- the configuration file as read ----
    // Labels are free text: those that name no entry, in file order ("unused"
    // at entries 12 and 88, their old name, is not listed).
    free_label_list free_labels;
};
