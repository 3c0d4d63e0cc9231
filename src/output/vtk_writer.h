// The VTK files of a run (--vtk, or vtk = true in the [output] table), for
// ParaView: at every saved step (output/run_steps.h) one rectilinear grid of
// the sample, data/vtk/sample_NNNNNN.vtr (NNNNNN the step), and with the
// observation box (plane = 1) one of the box, box_NNNNNN.vtr; and the
// collection data/vtk/run.pvd, rewritten after each saved step, which gives
// every grid its physical time, the sample as part 0 and the box as part 1.
//
// Sample cell data: J, E, B (vectors), |J|/Jc, Jc, n, the loss density
// [W/m^3], the material (0 superconductor, 1 linear) and T, the cell mean of
// the edge potentials, all from the cell records the text files print. A
// grid one cell across an axis also has that axis' edge potential as point
// data (Tz for a film): each such edge joins two nodes, which both get its
// value. In a bulk the edges are neither points nor cells, so T stays a cell
// value there. Box cell data: B and B_J, the field of the currents.
//
// On several MPI ranks each rank writes its piece of the sample, a slab of
// cell layers along z (along y for a film, x for a line of cells):
// sample_NNNNNN_rR.vtr; rank 0 writes sample_NNNNNN.pvtr, which joins them
// into the grid one rank writes (the same arrays, the same values), and the
// box and the collection, which lists the .pvtr as the sample.
#pragma once

#include <vector>

#include "output/result_writer.h"
#include "output/vtk_files.h"

class vtk_writer : public result_writer {
public:
    // A fresh run removes the grids and collection of an earlier run from
    // data/vtk/; a resumed run goes on with the collection it finds.
    void begin_run(const run_view& c, bool resumed) override;
    void write_step(const step_view& s) override;
    void end_run(const run_view& c) override;

private:
    void write_pieces(const run_view& c);
    std::vector<pvd_entry> entries_;
};
