#include "kernels/communicator.h"

#include <algorithm>
#include <cstdlib>

namespace {

class one_rank final : public communicator {
public:
    int rank() const override { return 0; }
    int size() const override { return 1; }
    int node_size() const override { return 1; }
    std::int64_t max(std::int64_t v) const override { return v; }
    std::int64_t sum(std::int64_t v) const override { return v; }
    void allgatherv(const std::vector<double>& mine, std::vector<double>& all,
                    std::vector<int>& counts) const override {
        all = mine;
        counts.assign(1, static_cast<int>(mine.size()));
    }
    void alltoallv(const double* send, const std::vector<int>& send_counts, double* recv,
                   const std::vector<int>&) const override {
        std::copy(send, send + send_counts.at(0), recv);
    }
    void broadcast(std::vector<char>&, int) const override {}
    void barrier() const override {}
    [[noreturn]] void abort(int status) const override { std::exit(status); }
};

}  // namespace

std::shared_ptr<const communicator> single_communicator() {
    static const std::shared_ptr<const communicator> one = std::make_shared<one_rank>();
    return one;
}

#ifndef SC3D_HAVE_MPI
const char* communicator::transport() { return "none"; }

std::shared_ptr<const communicator> start_communicator(int&, char**&) {
    return single_communicator();
}
#endif
