// The configuration entries of a run, as read from input.txt.
//
// Every entry is declared once in the entry table (grid/config_table.cpp):
// position, name, type, unit, default, allowed range and a description. The
// reader, the range checks and the README's table come from that table. A
// config is not changed once it has been read: the values a run derives or
// changes (the effective dt, thetaBa, Bamax, Jol) live in the state structs.
#pragma once

#include <string>

#include "grid/output_settings.h"

struct config {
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

    // Not an entry of the table: which result files are written, from the
    // [output] table of a TOML file (a positional file has none), with the
    // command line's options applied by the run.
    output_settings output;
};

// Reads the configuration file `path` into `out` and checks it: each entry
// against its row's range, then the relations between entries. A path ending
// in ".toml" is read by key (driver/toml_config.h), any other by position.
// Throws config_error; touches no file but `path` (driver/input.cpp).
void read_config(const std::string& path, config& out);
// The same for the bytes of a file named `name` held in memory (the name
// chooses the format and appears in the messages); touches no file.
void read_config_text(const std::string& name, const std::string& bytes, config& out);
