// The sectors of a group shared among ranks by slabs of cell layers: every
// sector to exactly one rank (a lost sector would never be minimised, a
// doubled one run twice from different states), slabs balanced by the
// sectors' cells, and a rank's window of the trial cache holding every
// cell, edge and surface its sectors' boxes touch (a sector reading past
// its window would read another entry or beyond the array) while spanning
// little more than its slab.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/memory_model.h"
#include "solver/rank_sectors.h"
#include "state_util.h"

namespace {

// Rank `r` of `n`, for the decomposition alone (it exchanges nothing).
class fake_rank final : public communicator {
public:
    fake_rank(int r, int n) : r_(r), n_(n) {}
    int rank() const override { return r_; }
    int size() const override { return n_; }
    int node_size() const override { return n_; }
    std::int64_t max(std::int64_t v) const override { return v; }
    std::int64_t sum(std::int64_t v) const override { return v; }
    void allgatherv(const std::vector<double>&, std::vector<double>&, std::vector<int>&) const override {}
    void alltoallv(const double*, const std::vector<int>&, double*, const std::vector<int>&) const override {}
    void broadcast(std::vector<char>&, int) const override {}
    void barrier() const override {}
    [[noreturn]] void abort(int status) const override { std::exit(status); }

private:
    int r_, n_;
};

std::int64_t cells_of(const cell_range& b) {
    return std::max(0, b.i1 - b.i0 + 1) * static_cast<std::int64_t>(std::max(0, b.j1 - b.j0 + 1)) *
           std::max(0, b.k1 - b.k0 + 1);
}

// Every cell of box b, its 12 edges and 6 faces lie in window w: the edges
// of the families that carry T (the others are never varied) and the faces
// those edges bound (a Z-edge bounds X- and Y-faces).
void expect_box_in_window(const class_cube& c, const cell_range& b, const trial_window& w) {
    bool edge[3], face[3];
    for (int f = 0; f < 3; ++f) edge[f] = c.carries_T(f);
    for (int f = 0; f < 3; ++f) face[f] = edge[(f + 1) % 3] || edge[(f + 2) % 3];
    for (int k = b.k0; k <= b.k1; ++k)
        for (int j = b.j0; j <= b.j1; ++j)
            for (int i = b.i0; i <= b.i1; ++i) {
                ASSERT_TRUE(w.cells.holds(c.icell(i, j, k))) << "cell " << i << " " << j << " " << k;
                for (int a = 0; a < 2; ++a)
                    for (int d = 0; d < 2; ++d) {
                        ASSERT_TRUE(!edge[0] || w.edges[0].holds(c.edge_index(0, i, j + a, k + d)));
                        ASSERT_TRUE(!edge[1] || w.edges[1].holds(c.edge_index(1, i + a, j, k + d)));
                        ASSERT_TRUE(!edge[2] || w.edges[2].holds(c.edge_index(2, i + a, j + d, k)));
                    }
                for (int a = 0; a < 2; ++a) {
                    ASSERT_TRUE(!face[0] || w.surfaces[0].holds(c.surface_index(0, i + a, j, k)));
                    ASSERT_TRUE(!face[1] || w.surfaces[1].holds(c.surface_index(1, i, j + a, k)));
                    ASSERT_TRUE(!face[2] || w.surfaces[2].holds(c.surface_index(2, i, j, k + a)));
                }
            }
}

struct slab_case {
    const char* name;
    int nx, ny, nz, symm, shape;
    int axis;  // the slabs' axis expected
};

sc3d_test::input_file input_of(const slab_case& k) {
    sc3d_test::input_file in;
    in.set("Lx", std::to_string(1e-3 * k.nx)).set("Ly", std::to_string(1e-3 * k.ny));
    in.set("Lz", std::to_string(1e-3 * k.nz)).set("ncxs", std::to_string(k.nx));
    in.set("ncy", std::to_string(k.ny)).set("ncz", std::to_string(k.nz));
    in.set("symm", std::to_string(k.symm)).set("shape", std::to_string(k.shape));
    if (k.shape == 4)  // two tapes of one cell layer with a gap of one
        in.set("ntapes", "2").set("nczt", "1").set("dtape", "1e-3").set("dgap", "1e-3").set("Jol", "1e4");
    return in;
}

}  // namespace

TEST(RankSectors, SlabsShareEverySectorOnceAndWindowsHoldTheirBoxes) {
    // A bulk with shifted groups, the same with mirror symmetry (sectors over
    // half the grid), a tape one cell thick, a stack whose z is one sector.
    const slab_case cases[] = {{"bulk", 6, 5, 12, 1, 0, 2},
                               {"mirror bulk", 7, 7, 13, 2, 0, 2},
                               {"tape", 8, 12, 1, 1, 0, 1},
                               {"stack", 6, 10, 3, 1, 4, 1}};
    for (const slab_case& k : cases) {
        auto c = sc3d_test::geometry_state(input_of(k));
        for (int ranks : {2, 3, 4, 7}) {
            SCOPED_TRACE(testing::Message() << k.name << " on " << ranks << " ranks");
            std::vector<rank_sectors> shares;
            for (int r = 0; r < ranks; ++r) shares.emplace_back(*c, fake_rank(r, ranks));
            EXPECT_EQ(shares[0].slabs().axis, k.axis);
            // The cells of the sectors starting on each layer, and each rank's.
            std::vector<std::int64_t> on_layer(static_cast<std::size_t>(c->cells_along(k.axis)), 0);
            std::vector<std::int64_t> of_rank(static_cast<std::size_t>(ranks), 0);
            for (int g = 0; g < c->sector_boxes.groups(); ++g) {
                ASSERT_TRUE(shares[0].shared(g));
                const int nsec = c->sector_boxes.sectors(g);
                std::vector<int> owner(static_cast<std::size_t>(nsec), 0);
                for (int r = 0; r < ranks; ++r)
                    for (int s : shares[static_cast<std::size_t>(r)].of(g, r)) {
                        ASSERT_GE(s, 0);
                        ASSERT_LT(s, nsec);
                        ++owner[static_cast<std::size_t>(s)];
                        const cell_range& b = c->sector_boxes.box(g, s);
                        const int first = k.axis == 2 ? b.k0 : (k.axis == 1 ? b.j0 : b.i0);
                        on_layer[static_cast<std::size_t>(first)] += cells_of(b);
                        of_rank[static_cast<std::size_t>(r)] += cells_of(b);
                    }
                for (int s = 0; s < nsec; ++s)
                    EXPECT_EQ(owner[static_cast<std::size_t>(s)], 1) << "group " << g << " sector " << s;
            }
            // Balanced to a layer: the cut falls between layers.
            std::int64_t total = 0, layer = 0;
            for (std::int64_t w : on_layer) total += w, layer = std::max(layer, w);
            for (int r = 0; r < ranks; ++r)
                EXPECT_LE(of_rank[static_cast<std::size_t>(r)], total / ranks + layer) << "rank " << r;
            for (int r = 0; r < ranks; ++r) {
                const rank_sectors& share = shares[static_cast<std::size_t>(r)];
                const trial_window w = trial_window_of(*c, share);
                for (int g = 0; g < c->sector_boxes.groups(); ++g)
                    for (int s : share.of(g, r)) {
                        SCOPED_TRACE(testing::Message() << "rank " << r << " group " << g << " sector " << s);
                        expect_box_in_window(*c, c->sector_boxes.box(g, s), w);
                    }
                // A bulk's window is the rank's slab and the few layers its
                // last sectors reach beyond it, not the grid.
                if (k.axis == 2 && ranks <= c->ncz / 3) {
                    const int slab = share.slabs().first[static_cast<std::size_t>(r) + 1] -
                                     share.slabs().first[static_cast<std::size_t>(r)];
                    EXPECT_LE(w.cells.count, static_cast<std::int64_t>(slab + c->nscz) * c->ncx * c->ncy)
                        << "rank " << r;
                }
            }
        }
    }
}

TEST(RankSectors, MemoryModelHoldsTheFullestRanksTrialCache) {
    // The guard refuses a run by the model: a model below a rank's real
    // window would let a run start that does not fit. The cube case's
    // sectors (3 cells, shifts 1 and 2) and 2-cell ones, on a bulk and a tape.
    struct model_case {
        int nx, ny, nz, nsc, shift2;
    };
    const model_case cases[] = {{8, 8, 30, 3, 2}, {6, 7, 17, 2, 1}, {9, 31, 1, 3, 2}};
    for (const model_case& k : cases) {
        sc3d_test::input_file in;
        in.set("Lx", std::to_string(1e-3 * k.nx)).set("Ly", std::to_string(1e-3 * k.ny));
        in.set("Lz", std::to_string(1e-3 * k.nz)).set("ncxs", std::to_string(k.nx));
        in.set("ncy", std::to_string(k.ny)).set("ncz", std::to_string(k.nz));
        for (const char* a : {"x", "y", "z"}) {
            in.set(std::string("nsc") + a, std::to_string(k.nsc));
            in.set(std::string("shift") + a + "2", std::to_string(k.shift2));
        }
        auto c = sc3d_test::geometry_state(in);
        const trial_window all = trial_window::whole(c->nedgex, c->nedgey, c->nedgez, c->nsurx,
                                                     c->nsury, c->nsurz, c->ncells);
        auto bytes = [](const trial_window& w) {
            return w.edge_count() * trial_cache::edge_bytes + w.cells.count * trial_cache::cell_bytes +
                   3 * w.surface_count() * static_cast<std::int64_t>(sizeof(double));
        };
        for (int ranks : {2, 3, 4, 5}) {
            std::int64_t fullest = 0;
            for (int r = 0; r < ranks; ++r)
                fullest = std::max(fullest, bytes(trial_window_of(*c, rank_sectors(*c, fake_rank(r, ranks)))));
            const double model = trial_cache_share(*c, ranks) * static_cast<double>(bytes(all));
            SCOPED_TRACE(testing::Message() << k.nx << "x" << k.ny << "x" << k.nz << " on " << ranks << " ranks");
            EXPECT_GE(model, static_cast<double>(fullest));
            // And not the whole grid's when the slabs are thin: the model
            // must show what more ranks save.
            if (ranks * (k.nsc + 2) <= std::max(k.ny, k.nz)) EXPECT_LT(model, 0.8 * static_cast<double>(bytes(all)));
        }
    }
}
