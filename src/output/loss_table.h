// The rows of loss.txt as numbers, for a run that keeps its results in
// memory: the same columns as the file (output/loss_file.cpp), every digit.
#pragma once

#include <vector>

struct run_view;

// The rows that step c.now.it adds to loss.txt: at step 1 the opening row 0 (the
// state before the run, moment columns 0), at step 11 of a run with the
// observation box the opening row 10 of its wider block, then the step's
// row: 17 columns, 23 with the observation box.
std::vector<std::vector<double>> loss_rows(const run_view& c);
