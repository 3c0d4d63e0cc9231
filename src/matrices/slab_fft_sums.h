// The FFT sums of a run on several ranks, each rank holding a slab of the
// transforms.
//
// The same convolutions as fft_sums (matrices/fft_sums.h), with the same
// 1D line plans, cut between the ranks: the x and y lines of a z plane are
// transformed by the rank that owns the plane, the z lines of a y row (and
// the product with the kernel) by the rank that owns the row; an all-to-all
// exchange of the half-complex values turns the planes into rows and back
// (a slab transpose). Each rank holds the transformed kernels of its rows
// only and the work arrays of its planes and rows: the memory of the
// transforms divides by the rank count.
//
// Every line goes through the plan it goes through on one rank, with the
// same values in the same alignment, and the kernel products are the same
// products: the sums are those of fft_sums to the bit, for any rank count
// (the z lines are read with the row stride here and the plane stride
// there; FFTW_ESTIMATE plans a batch of lines by their length and count, not
// their stride, and the test checks the bits). The rank that owns a z plane
// forms the dA of the targets and the sums of the cells in it; a gather
// gives every rank all of them.
#pragma once

#include <fftw3.h>

#include <array>
#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

#include "matrices/fft_box_sums.h"
#include "matrices/potential_sums.h"

class communicator;
struct surface_rec;
struct surface_state;

class slab_fft_sums : public direct_sums {
public:
    slab_fft_sums();
    ~slab_fft_sums() override;
    slab_fft_sums(const slab_fft_sums&) = delete;
    slab_fft_sums& operator=(const slab_fft_sums&) = delete;

    const char* name() const override { return "FFT sums"; }
    void family_dA(operator_model& c, int d, const std::vector<int>& targets) override;
    void field_sums(operator_model& c, bool box, std::vector<double>& S) override;
    void set_group_readers(int d, std::vector<std::int64_t> first,
                           std::vector<std::int64_t> last) override;
    void group_dA_for_readers(operator_model& c, int g) override;
    void source_surfaces(const operator_model& c, int d, std::int64_t& first,
                         std::int64_t& last) const override;
    void gather_sources(operator_model& c, double surface_state::*v) override;

    // The bytes one of `ranks` ranks allocates for the grid of `c` (derived
    // sizes alone): its planes and rows of the work arrays, the exchange
    // buffers, its rows of the transformed kernels, the surface points and
    // the field sums of every cell (which every rank holds), the
    // observation box's transforms when they apply.
    static std::int64_t memory_bytes(const operator_model& c, int ranks);

    struct family_slab;  // plans, slabs and kernels of a family
    struct buffers;      // the work arrays the families share

private:
    family_slab& prepared(operator_model& c, int d);
    std::unique_ptr<buffers> work_;
    std::array<std::unique_ptr<family_slab>, 3> fam_;
    std::unique_ptr<fft_box_sums> box_;
    // The surfaces each rank reads between groups, per family, and whether
    // the rebuild in progress gives each rank only those.
    std::array<std::vector<std::int64_t>, 3> readers_first_, readers_last_;
    bool for_readers_ = false;
    void deal_to_readers(family_slab& F, std::vector<surface_state>& val, int d);
    void gather_all(family_slab& F, std::vector<surface_state>& val);
    std::vector<double> send_, recv_;  // the values of the gathers
};

// [first, last) of part r when n things are cut into `parts` blocks in
// order, the first n % parts one longer.
struct block_range {
    int first, last;
    int size() const { return last - first; }
};
block_range block_of(int n, int parts, int r);
