// The FFT sums against the direct sums: the same dA rebuild (all targets and
// the boxed targets of mirror mode) and the same field sums, to rounding, on
// odd and even grids, a film, a single-cell axis, a thin stack and a
// periodic tape; and the same bits for any thread count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "driver/class_cube.h"
#include "matrices/fft_sums.h"
#include "matrices/matrix_state.h"
#include "test_util.h"

namespace {

using sc3d_matrix_test::dA_of;
using sc3d_matrix_test::entries;
using sc3d_matrix_test::family;
using sc3d_matrix_test::values;

// Largest |a - b| over the largest |b|: the FFT's rounding is spread over
// the whole grid, so it is measured against the largest value. Its error is
// some 1e-15 of that; 1e-12 leaves room for larger grids' log N growth.
double worst_of_max(const std::vector<double>& a, const std::vector<double>& b) {
    double num = 0, den = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        num = std::max(num, std::fabs(a[i] - b[i]));
        den = std::max(den, std::fabs(b[i]));
    }
    return den == 0 ? num : num / den;
}

// The six field sums (of the cells, or of the observation box) by FFT and
// by the direct sums, for the state's random currents.
void both_field_sums(class_cube& c, bool box, std::vector<double>& got, std::vector<double>& ref) {
    for (int d = 0; d < 3; ++d)
        for (surface_state& s : values(c, d)) s.Jn = s.J;
    direct_sums().field_sums(c, box, ref);
    fft_sums().field_sums(c, box, got);
}

// Each of the six interleaved sums on its own scale.
void expect_six_sums_match(const std::vector<double>& got, const std::vector<double>& ref) {
    for (int m = 0; m < 6; ++m) {
        std::vector<double> a, b;
        for (std::size_t p = m; p < ref.size(); p += 6) {
            a.push_back(got[p]);
            b.push_back(ref[p]);
        }
        EXPECT_LT(worst_of_max(a, b), 1e-12) << "sum " << m;
    }
}

std::unique_ptr<class_mcube> matrices_state(const entries& set) {
    auto c = sc3d_matrix_test::make_state(set);
    testing::internal::CaptureStdout();
    print_report(c->ctx.con, c->build_matrices());
    testing::internal::GetCapturedStdout();
    return c;
}

struct Case {
    const char* name;
    entries set;
};

const Case kGrids[] = {
    {"odd 5x3x3", {{"Lx", "0.005"}, {"ncxs", "5"}, {"ncz", "3"}, {"Lz", "0.003"}}},
    {"even 4x4x2", {{"ncy", "4"}, {"Ly", "0.004"}}},
    {"film 6x5x1", {{"Lx", "0.006"}, {"ncxs", "6"}, {"ncy", "5"}, {"Ly", "0.005"}, {"ncz", "1"}, {"Lz", "1e-6"}}},
    {"single-cell axis 1x3x2", {{"Lx", "0.001"}, {"ncxs", "1"}}},
    {"stack of 2 tapes", {{"ncz", "3"}, {"ntapes", "2"}, {"nczt", "1"}, {"dtape", "1e-6"}, {"dgap", "1e-6"},
                          {"Lz", "3e-6"}, {"shape", "4"}, {"nscz", "3"}, {"Jol", "1e4"}}},
    {"mirror 5x5x3", {{"Lx", "0.005"}, {"ncxs", "5"}, {"Ly", "0.005"}, {"ncy", "5"}, {"ncz", "3"},
                      {"Lz", "0.003"}, {"symm", "2"}}},
    // Circular along y: no padding there.
    {"periodic tape 5x4x1", {{"shape", "5"}, {"Lx", "0.005"}, {"ncxs", "5"}, {"ncy", "4"}, {"Ly", "0.004"},
                             {"ncz", "1"}}},
    {"periodic tape film 6x5x1, cells 8:1", {{"shape", "5"}, {"Lx", "0.006"}, {"ncxs", "6"}, {"ncy", "5"},
                                             {"Ly", "0.04"}, {"ncz", "1"}, {"Lz", "1e-6"}}},
};

}  // namespace

TEST(FftSums, RebuildEqualsTheDirectSum) {
    for (const Case& k : kGrids) {
        SCOPED_TRACE(k.name);
        auto c = matrices_state(k.set);
        sc3d_matrix_test::random_currents(*c, 5, false);
        std::vector<double> ref[3];
        c->sums_ = std::make_shared<direct_sums>();
        c->rebuild_dA_for_group(1);
        for (int d = 0; d < 3; ++d) ref[d] = dA_of(*c, d);
        c->sums_ = std::make_shared<fft_sums>();
        // Overwritten wherever the rebuild computes (a family of one cell
        // along its own axis carries no current and is left alone).
        const int along[3] = {c->ncx, c->ncy, c->ncz};
        for (int d = 0; d < 3; ++d)
            if (along[d] > 1)
                for (surface_state& s : values(*c, d)) s.dA = 12345;
        c->rebuild_dA_for_group(1);
        for (int d = 0; d < 3; ++d) {
            EXPECT_LT(worst_of_max(dA_of(*c, d), ref[d]), 1e-12) << "family " << d;
        }
    }
}

TEST(FftSums, FieldSumsEqualTheDirectSums) {
    for (const Case& k : kGrids) {
        SCOPED_TRACE(k.name);
        auto c = matrices_state(k.set);
        sc3d_matrix_test::random_currents(*c, 9, true);
        std::vector<double> ref, got;
        both_field_sums(*c, false, got, ref);
        ASSERT_EQ(got.size(), ref.size());
        expect_six_sums_match(got, ref);
    }
}

TEST(FftSums, SameBitsForAnyThreadCount) {
    // A block, and a periodic tape (its tables of image sums are built in
    // parallel too).
    const entries grids[] = {{{"ncxs", "5"}, {"Lx", "0.005"}},
                             {{"ncxs", "5"}, {"Lx", "0.005"}, {"shape", "5"}, {"ncy", "4"}, {"Ly", "0.008"},
                              {"ncz", "1"}}};
    for (const entries& g : grids) {
        std::vector<double> ref[3], field_ref;
        for (int threads : {1, 4}) {
            entries set = g;
            set.push_back({"threads", std::to_string(threads)});
            auto c = matrices_state(set);
            c->sums_ = std::make_shared<fft_sums>();
            sc3d_matrix_test::random_currents(*c, 3, false);
            c->rebuild_dA_for_group(0);
            for (int d = 0; d < 3; ++d) {
                if (ref[d].empty())
                    ref[d] = dA_of(*c, d);
                else
                    EXPECT_EQ(dA_of(*c, d), ref[d]);  // bitwise
            }
            // The six field sums go through the same transforms of the sources.
            for (int d = 0; d < 3; ++d)
                for (surface_state& s : values(*c, d)) s.Jn = s.dJ;
            std::vector<double> field;
            c->sums_->field_sums(*c, false, field);
            if (field_ref.empty())
                field_ref = field;
            else
                EXPECT_EQ(field, field_ref);  // bitwise
        }
    }
}

TEST(FftSums, PaddedLengthsHoldTheLinearConvolution) {
    // A power of two within 7 % of the smallest smooth length is taken (63 -> 64,
    // 125 -> 128).
    const int cases[][2] = {{1, 1}, {2, 3}, {4, 7}, {5, 9}, {11, 21}, {32, 64}, {33, 70}, {63, 128}, {65, 135}};
    for (const auto& k : cases) EXPECT_EQ(fft_sums::padded_length(k[0]), k[1]) << k[0];
}

// The observation box on the grid's spacing: its six field sums by FFT equal
// the direct sums over its full kernel rows to 1e-12 of each sum's largest
// value (the same rounding bound as the cells' sums); off the spacing the
// FFT scheme hands the box to the direct sums, bit for bit.
TEST(FftSums, ObservationBoxOnTheGridEqualsTheDirectSums) {
    struct box_case {
        const char* name;
        entries set;
        bool on_grid;
    };
    const box_case cases[] = {
        {"inside, 4x3x2 on 1 mm", {{"Lxp", "0.004"}, {"ncxp", "4"}, {"Lyp", "0.003"}, {"ncyp", "3"},
                                   {"Lzp", "0.002"}, {"nczp", "2"}, {"zplane", "0.0005"}}, true},
        {"above and wider, 6x5x3", {{"Lxp", "0.006"}, {"ncxp", "6"}, {"Lyp", "0.005"}, {"ncyp", "5"},
                                    {"Lzp", "0.003"}, {"nczp", "3"}, {"zplane", "0.004"}}, true},
        {"odd grid 5x3x3, box 7x2x1", {{"Lx", "0.005"}, {"ncxs", "5"}, {"ncz", "3"}, {"Lz", "0.003"},
                                       {"Lxp", "0.007"}, {"ncxp", "7"}, {"Lyp", "0.002"}, {"ncyp", "2"},
                                       {"nczp", "1"}}, true},
        {"film 6x5x1, box 8x6x1", {{"Lx", "0.006"}, {"ncxs", "6"}, {"ncy", "5"}, {"Ly", "0.005"},
                                   {"ncz", "1"}, {"Lz", "1e-6"}, {"Lxp", "0.008"}, {"ncxp", "8"},
                                   {"Lyp", "0.006"}, {"ncyp", "6"}, {"nczp", "1"}}, true},
        {"off the spacing, 2 mm steps", {}, false},
    };
    for (const box_case& k : cases) {
        SCOPED_TRACE(k.name);
        entries set = k.set;
        set.push_back({"plane", "1"});
        auto c = matrices_state(set);
        EXPECT_EQ(fft_box_sums::on_grid(*c), k.on_grid);
        sc3d_matrix_test::random_currents(*c, 11, true);
        std::vector<double> ref, got;
        both_field_sums(*c, true, got, ref);
        ASSERT_EQ(got.size(), ref.size());
        if (!k.on_grid) {
            EXPECT_EQ(got, ref);
            continue;
        }
        expect_six_sums_match(got, ref);
    }
}

// The choice of the whole-grid sums says what it has to say in its report
// and prints nothing itself: a graded mesh falls back to the direct sums
// with one note naming why; the other choices are silent.
TEST(PotentialSums, TheChoiceReturnsItsNote) {
    const struct {
        const char* name;
        entries set;
        bool reference;
        const char* scheme;
        const char* note;  // "" for none
    } cases[] = {
        {"uniform compressed grid", {}, false, "FFT sums", ""},
        {"--reference", {}, true, "direct sums", ""},
        {"graded mesh", {{"mesh", "2"}, {"nscx", "0"}, {"shiftx1", "1"}, {"shiftx2", "3"}}, false,
         "direct sums",
         "sc3d: note: mesh 2 grades the cells along x, so the whole-grid sums are direct, not FFT\n"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto c = sc3d_matrix_test::make_state(k.set, k.reference);
        testing::internal::CaptureStderr();
        const chosen_sums chosen = make_potential_sums(*c);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_STREQ(chosen.sums->name(), k.scheme);
        std::string lines;
        for (const console_report::line& l : chosen.report.lines()) {
            EXPECT_EQ(l.to, console_report::channel::note);
            lines += l.text;
        }
        EXPECT_EQ(lines, k.note);
    }
}
