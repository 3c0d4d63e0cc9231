// The measured Jc(B, theta), n(B, theta) table of rel = 3 (data/JcBload.txt).
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "grid/records.h"

// Reads the table from `in`: a header line, then nJcB rows of nJcth records
// (index, B, theta, Jc, n), B increasing from row to row and theta along the
// first row. n is kept only when `keep_n` (a field-dependent exponent).
// Throws config_error naming `path`, the record and the field.
std::vector<jcb_entry> read_jc_table(std::istream& in, const std::string& path, int nJcB,
                                     int nJcth, bool keep_n);
