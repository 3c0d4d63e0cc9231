// The processes of a run and what they exchange. A run started by an MPI
// launcher (mpirun, srun) has one process per rank, each holding the whole
// state; a plain start is one rank. Chosen once, by start_communicator; the
// rest of the program calls this interface and never MPI itself.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class communicator {
public:
    virtual ~communicator() = default;
    virtual int rank() const = 0;
    virtual int size() const = 0;
    // The ranks of the run on this rank's node (sharing its memory).
    virtual int node_size() const = 0;
    // Rank 0 writes the result files and prints the console lines.
    bool root() const { return rank() == 0; }
    // Over every rank: exact in any order.
    virtual std::int64_t max(std::int64_t v) const = 0;
    virtual std::int64_t sum(std::int64_t v) const = 0;
    // The values of every rank, rank 0's first, into `all`; `counts`
    // receives each rank's number of values.
    virtual void allgatherv(const std::vector<double>& mine, std::vector<double>& all,
                            std::vector<int>& counts) const = 0;
    // Every rank to every rank: send_counts[r] values of `send` (in rank
    // order) to rank r, recv_counts[r] values from rank r into `recv` (in
    // rank order). The counts must agree pairwise.
    virtual void alltoallv(const double* send, const std::vector<int>& send_counts, double* recv,
                           const std::vector<int>& recv_counts) const = 0;
    // Rank `from`'s bytes to every rank (resized to its length).
    virtual void broadcast(std::vector<char>& bytes, int from) const = 0;
    virtual void barrier() const = 0;
    // Ends every rank at once with `status`: one rank's error while the
    // others wait in an exchange would otherwise hang the run.
    [[noreturn]] virtual void abort(int status) const = 0;
    // "MPI" or "none": what the build links.
    static const char* transport();
};

// The one-rank communicator of a plain start (and of the tests).
std::shared_ptr<const communicator> single_communicator();

// The communicator of this process, made once: MPI's world when the build
// has MPI and a launcher started the process, one rank otherwise. The MPI
// library is finalised when the last reference goes.
std::shared_ptr<const communicator> start_communicator(int& argc, char**& argv);
