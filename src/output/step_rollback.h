// A step's blocks are appended to many files one after the other; when one
// of them cannot be written (a full disk), the files written before it
// already hold the step and those after it do not. The mark taken before
// the step's files puts every appended file back to its length then, as a
// resumed run cuts them back to its checkpoint: the folder holds whole
// steps, the same in every file.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct run_view;

class step_mark {
public:
    // The lengths of the appended result files of `c` (a missing one as 0).
    explicit step_mark(const run_view& c);
    // Cuts every file back to its length at the mark, as far as it can (an
    // error path: the first error of the step is the one reported).
    void roll_back() const noexcept;

private:
    std::vector<std::pair<std::string, std::uint64_t>> files_;
};
