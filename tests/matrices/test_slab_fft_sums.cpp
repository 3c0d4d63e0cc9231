// The FFT sums cut into slabs give the bits of the whole transforms: the
// same plans see the same values, only the z lines are read with another
// stride. On one rank the slab path runs every exchange (to itself); ranks
// played by threads of this process (a communicator over shared memory)
// check the cuts and exchanges of 2, 3 and 5 ranks here, also under the
// sanitizers, which leave out the runs under mpirun.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "driver/class_cube.h"
#include "kernels/communicator.h"
#include "matrices/fft_sums.h"
#include "matrices/matrix_state.h"
#include "matrices/slab_fft_sums.h"
#include "test_util.h"

namespace {

using sc3d_matrix_test::dA_of;
using sc3d_matrix_test::entries;
using sc3d_matrix_test::family;
using sc3d_matrix_test::values;

std::unique_ptr<class_mcube> matrices_state(const entries& set) {
    auto c = sc3d_matrix_test::make_state(set);
    testing::internal::CaptureStdout();
    print_report(c->ctx.con, c->build_matrices());
    testing::internal::GetCapturedStdout();
    return c;
}

// The rebuild of every family and the six field sums of the cells.
struct sums_result {
    std::vector<double> dA[3], field;
};
void prepare(class_cube& c, std::shared_ptr<potential_sums> scheme) {
    c.sums_ = std::move(scheme);
    sc3d_matrix_test::random_currents(c, 7, false);
}
sums_result sums_of(class_cube& c) {
    c.rebuild_dA_for_group(1);
    sums_result r;
    for (int d = 0; d < 3; ++d) r.dA[d] = dA_of(c, d);
    for (int d = 0; d < 3; ++d)
        for (surface_state& s : values(c, d)) s.Jn = s.dJ;
    c.sums_->field_sums(c, false, r.field);
    return r;
}
sums_result run_sums(const entries& set, std::shared_ptr<potential_sums> scheme) {
    auto c = matrices_state(set);
    prepare(*c, std::move(scheme));
    return sums_of(*c);
}

// Ranks as threads: every exchange posts this rank's buffer, waits for
// all, copies its part from each, and waits again before the buffers go.
class thread_world {
public:
    explicit thread_world(int n) : n_(n), posted_(static_cast<std::size_t>(n)) {}
    int size() const { return n_; }
    void wait() {
        std::unique_lock<std::mutex> lock(m_);
        const long gen = generation_;
        if (++arrived_ == n_) {
            arrived_ = 0;
            ++generation_;
            cv_.notify_all();
        } else {
            cv_.wait(lock, [&] { return generation_ != gen; });
        }
    }
    struct post {
        const double* data = nullptr;
        std::vector<int> counts;
    };
    std::vector<post> posted_;

private:
    int n_, arrived_ = 0;
    long generation_ = 0;
    std::mutex m_;
    std::condition_variable cv_;
};

class thread_rank final : public communicator {
public:
    thread_rank(thread_world& w, int r) : w_(w), r_(r) {}
    int rank() const override { return r_; }
    int size() const override { return w_.size(); }
    int node_size() const override { return w_.size(); }
    std::int64_t max(std::int64_t) const override { return fail(); }
    std::int64_t sum(std::int64_t) const override { return fail(); }
    void allgatherv(const std::vector<double>& mine, std::vector<double>& all,
                    std::vector<int>& counts) const override {
        w_.posted_[static_cast<std::size_t>(r_)] = {mine.data(), {static_cast<int>(mine.size())}};
        w_.wait();
        all.clear();
        counts.clear();
        for (const auto& p : w_.posted_) {
            all.insert(all.end(), p.data, p.data + p.counts[0]);
            counts.push_back(p.counts[0]);
        }
        w_.wait();
    }
    void alltoallv(const double* send, const std::vector<int>& send_counts, double* recv,
                   const std::vector<int>& recv_counts) const override {
        w_.posted_[static_cast<std::size_t>(r_)] = {send, send_counts};
        w_.wait();
        for (int q = 0; q < size(); ++q) {
            const auto& p = w_.posted_[static_cast<std::size_t>(q)];
            std::size_t from = 0;
            for (int t = 0; t < r_; ++t) from += static_cast<std::size_t>(p.counts[static_cast<std::size_t>(t)]);
            EXPECT_EQ(p.counts[static_cast<std::size_t>(r_)], recv_counts[static_cast<std::size_t>(q)]);
            std::memcpy(recv, p.data + from, sizeof(double) * static_cast<std::size_t>(recv_counts[static_cast<std::size_t>(q)]));
            recv += recv_counts[static_cast<std::size_t>(q)];
        }
        w_.wait();
    }
    void broadcast(std::vector<char>&, int) const override { fail(); }
    void barrier() const override { w_.wait(); }
    [[noreturn]] void abort(int) const override { std::abort(); }

private:
    static std::int64_t fail() {
        ADD_FAILURE() << "the FFT sums use only the exchanges";
        return 0;
    }
    thread_world& w_;
    int r_;
};

}  // namespace

TEST(SlabFftSums, SameBitsAsTheWholeTransforms) {
    const struct {
        const char* name;
        entries set;
    } cases[] = {
        {"odd 5x3x3, 2 threads", {{"Lx", "0.005"}, {"ncxs", "5"}, {"ncz", "3"}, {"Lz", "0.003"}, {"threads", "2"}}},
        {"film 6x5x1", {{"Lx", "0.006"}, {"ncxs", "6"}, {"ncy", "5"}, {"Ly", "0.005"}, {"ncz", "1"}, {"Lz", "1e-6"}}},
        {"stack of 2 tapes", {{"ncz", "3"}, {"ntapes", "2"}, {"nczt", "1"}, {"dtape", "1e-6"}, {"dgap", "1e-6"},
                              {"Lz", "3e-6"}, {"shape", "4"}, {"nscz", "3"}, {"Jol", "1e4"}}},
        {"mirror 5x5x3", {{"Lx", "0.005"}, {"ncxs", "5"}, {"Ly", "0.005"}, {"ncy", "5"}, {"ncz", "3"},
                          {"Lz", "0.003"}, {"symm", "2"}}},
        {"periodic tape 5x4x1", {{"shape", "5"}, {"Lx", "0.005"}, {"ncxs", "5"}, {"ncy", "4"}, {"Ly", "0.004"},
                                 {"ncz", "1"}}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const sums_result whole = run_sums(k.set, std::make_shared<fft_sums>());
        const sums_result slab = run_sums(k.set, std::make_shared<slab_fft_sums>());
        for (int d = 0; d < 3; ++d) EXPECT_EQ(slab.dA[d], whole.dA[d]) << "family " << d;  // bitwise
        EXPECT_EQ(slab.field, whole.field);                                               // bitwise
    }
}

TEST(SlabFftSums, SameBitsOnRanksAsOnOne) {
    // A block whose planes and rows do not split evenly, a film (two source
    // planes: some ranks hold none), a stack with its gaps and a periodic
    // tape, on 2, 3 and 5 ranks.
    const struct {
        const char* name;
        entries set;
    } cases[] = {
        {"block 5x4x7", {{"Lx", "0.005"}, {"ncxs", "5"}, {"ncy", "4"}, {"Ly", "0.004"}, {"ncz", "7"}, {"Lz", "0.007"}}},
        {"film 6x5x1", {{"Lx", "0.006"}, {"ncxs", "6"}, {"ncy", "5"}, {"Ly", "0.005"}, {"ncz", "1"}, {"Lz", "1e-6"}}},
        {"stack of 2 tapes", {{"ncz", "3"}, {"ntapes", "2"}, {"nczt", "1"}, {"dtape", "1e-6"}, {"dgap", "1e-6"},
                              {"Lz", "3e-6"}, {"shape", "4"}, {"nscz", "3"}, {"Jol", "1e4"}}},
        {"periodic tape 5x4x1", {{"shape", "5"}, {"Lx", "0.005"}, {"ncxs", "5"}, {"ncy", "4"}, {"Ly", "0.004"},
                                 {"ncz", "1"}}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const sums_result whole = run_sums(k.set, std::make_shared<fft_sums>());
        for (int ranks : {2, 3, 5}) {
            SCOPED_TRACE(std::to_string(ranks) + " ranks");
            thread_world world(ranks);
            std::vector<std::unique_ptr<class_mcube>> states;
            for (int r = 0; r < ranks; ++r) {
                states.push_back(matrices_state(k.set));
                states.back()->ctx.comm = std::make_shared<thread_rank>(world, r);
                prepare(*states.back(), std::make_shared<slab_fft_sums>());
            }
            std::vector<sums_result> got(static_cast<std::size_t>(ranks));
            std::vector<std::thread> team;
            for (int r = 0; r < ranks; ++r)
                team.emplace_back([&, r] { got[static_cast<std::size_t>(r)] = sums_of(*states[static_cast<std::size_t>(r)]); });
            for (auto& t : team) t.join();
            for (int r = 0; r < ranks; ++r) {
                for (int d = 0; d < 3; ++d) EXPECT_EQ(got[r].dA[d], whole.dA[d]) << "rank " << r << ", family " << d;
                EXPECT_EQ(got[r].field, whole.field) << "rank " << r;  // bitwise
            }
        }
    }
}

TEST(SlabFftSums, BlocksCoverInOrder) {
    // n things in parts: consecutive, the first n % parts one longer, empty
    // parts when there are fewer things than parts.
    const int cases[][2] = {{10, 1}, {10, 3}, {7, 4}, {2, 4}, {97, 4}};
    for (const auto& k : cases) {
        int at = 0;
        for (int r = 0; r < k[1]; ++r) {
            const block_range b = block_of(k[0], k[1], r);
            EXPECT_EQ(b.first, at);
            EXPECT_EQ(b.size(), k[0] / k[1] + (r < k[0] % k[1] ? 1 : 0));
            at = b.last;
        }
        EXPECT_EQ(at, k[0]);
    }
}

TEST(SlabFftSums, MemoryPerRankDividesByTheRanks) {
    // A 40^3 block: the transforms' part (all but the field sums of every
    // cell, which every rank holds) on 4 ranks is within 5 % of a quarter of
    // 1 rank's (the blocks of 80-point axes split evenly; the 41 source
    // planes add one).
    auto c = sc3d_matrix_test::make_state({{"ncxs", "40"}, {"ncy", "40"}, {"ncz", "40"}});
    const double held = 6.0 * c->ncells * 8;
    const double one = static_cast<double>(slab_fft_sums::memory_bytes(*c, 1)) - held;
    const double four = static_cast<double>(slab_fft_sums::memory_bytes(*c, 4)) - held;
    EXPECT_LT(four, 1.05 * one / 4);
    EXPECT_GT(four, one / 4);
}
