// The MPI communicator, where CMake found MPI (SC3D_HAVE_MPI); a build of
// the libraries without it (the Python module's) has the one-rank one of
// communicator.cpp alone.
#ifdef SC3D_HAVE_MPI
#include <mpi.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>

#include "kernels/communicator.h"

namespace {

class mpi_world final : public communicator {
public:
    mpi_world(int& argc, char**& argv) {
        // The OpenMP threads of a rank never call MPI: only the main thread does.
        int provided = 0;
        MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided);
        MPI_Comm_rank(MPI_COMM_WORLD, &rank_);
        MPI_Comm_size(MPI_COMM_WORLD, &size_);
        MPI_Comm node;
        MPI_Comm_split_type(MPI_COMM_WORLD, MPI_COMM_TYPE_SHARED, 0, MPI_INFO_NULL, &node);
        MPI_Comm_size(node, &node_size_);
        MPI_Comm_free(&node);
    }
    ~mpi_world() override { MPI_Finalize(); }

    int rank() const override { return rank_; }
    int size() const override { return size_; }
    int node_size() const override { return node_size_; }
    std::int64_t max(std::int64_t v) const override {
        std::int64_t r = 0;
        MPI_Allreduce(&v, &r, 1, MPI_INT64_T, MPI_MAX, MPI_COMM_WORLD);
        return r;
    }
    std::int64_t sum(std::int64_t v) const override {
        std::int64_t r = 0;
        MPI_Allreduce(&v, &r, 1, MPI_INT64_T, MPI_SUM, MPI_COMM_WORLD);
        return r;
    }
    void allgatherv(const std::vector<double>& mine, std::vector<double>& all,
                    std::vector<int>& counts) const override {
        if (mine.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
            throw std::length_error("allgatherv: " + std::to_string(mine.size()) +
                                    " values on one rank, more than an MPI count holds");
        const int n = static_cast<int>(mine.size());
        counts.assign(static_cast<std::size_t>(size_), 0);
        MPI_Allgather(&n, 1, MPI_INT, counts.data(), 1, MPI_INT, MPI_COMM_WORLD);
        std::vector<int> displs(static_cast<std::size_t>(size_), 0);
        std::int64_t total = 0;
        for (int r = 0; r < size_; ++r) {
            if (total > std::numeric_limits<int>::max())
                throw std::length_error("allgatherv: " + std::to_string(total) +
                                        " values in all, more than an MPI count holds");
            displs[static_cast<std::size_t>(r)] = static_cast<int>(total);
            total += counts[static_cast<std::size_t>(r)];
        }
        all.resize(static_cast<std::size_t>(total));
        MPI_Allgatherv(mine.data(), n, MPI_DOUBLE, all.data(), counts.data(), displs.data(),
                       MPI_DOUBLE, MPI_COMM_WORLD);
    }
    void alltoallv(const double* send, const std::vector<int>& send_counts, double* recv,
                   const std::vector<int>& recv_counts) const override {
        const std::vector<int> sd = displacements(send_counts), rd = displacements(recv_counts);
        MPI_Alltoallv(send, send_counts.data(), sd.data(), MPI_DOUBLE, recv, recv_counts.data(),
                      rd.data(), MPI_DOUBLE, MPI_COMM_WORLD);
    }
    void broadcast(std::vector<char>& bytes, int from) const override {
        std::int64_t n = static_cast<std::int64_t>(bytes.size());
        MPI_Bcast(&n, 1, MPI_INT64_T, from, MPI_COMM_WORLD);
        bytes.resize(static_cast<std::size_t>(n));
        // In pieces an int counts.
        const std::int64_t piece = std::numeric_limits<int>::max();
        for (std::int64_t at = 0; at < n; at += piece)
            MPI_Bcast(bytes.data() + at, static_cast<int>(std::min(piece, n - at)), MPI_CHAR, from,
                      MPI_COMM_WORLD);
    }
    void barrier() const override { MPI_Barrier(MPI_COMM_WORLD); }
    [[noreturn]] void abort(int status) const override {
        MPI_Abort(MPI_COMM_WORLD, status);
        std::exit(status);
    }

private:
    // Offsets of the ranks' parts, which an MPI count must hold.
    std::vector<int> displacements(const std::vector<int>& counts) const {
        std::vector<int> d(static_cast<std::size_t>(size_), 0);
        std::int64_t total = 0;
        for (int r = 0; r < size_; ++r) {
            if (total > std::numeric_limits<int>::max())
                throw std::length_error("alltoallv: " + std::to_string(total) +
                                        " values in all, more than an MPI count holds");
            d[static_cast<std::size_t>(r)] = static_cast<int>(total);
            total += counts[static_cast<std::size_t>(r)];
        }
        return d;
    }
    int rank_ = 0, size_ = 1, node_size_ = 1;
};

// Set by mpirun (Open MPI), by PMIx launchers and by PMI ones (srun, MPICH).
bool started_by_launcher() {
    for (const char* v : {"OMPI_COMM_WORLD_SIZE", "PMIX_RANK", "PMI_RANK", "PMI_SIZE"})
        if (std::getenv(v)) return true;
    return false;
}

}  // namespace

const char* communicator::transport() { return "MPI"; }

// A plain start stays one rank without starting MPI: no launcher daemon for a
// program run at a prompt or by the tests.
std::shared_ptr<const communicator> start_communicator(int& argc, char**& argv) {
    if (!started_by_launcher()) return single_communicator();
    return std::make_shared<mpi_world>(argc, argv);
}
#endif  // SC3D_HAVE_MPI
