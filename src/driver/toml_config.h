// The configuration by named keys: a TOML file with one key per entry of the
// entry table (grid/config_table.h), in any order, with comments.
//
//     # 12 x 12 x 4 mm block in a 50 mT, 50 Hz field
//     Lx = "12 mm"
//     ncxs = 12
//     Bamax = 0.05
//
// A key that is not given takes its row's documented default. An int or
// flag entry takes a TOML integer; a real entry a TOML integer or float, or
// a string of a number and a unit of the row's dimension ("50 mT",
// "1 uV/cm"), converted to the row's SI unit. Nested tables and arrays are
// not used, but for one table after the entry keys, [output], which chooses
// the result files (grid/output_settings.h). Without it the files are
// lean (output_settings::lean): output3Dz at the last step, no edge or
// surface files.
//
//     [output]
//     vtk = true          # VTK grids and a .pvd collection in data/vtk/
//     save_every = 5      # field files at every 5th step and the last (0: the last)
//     text_fields = "z"   # output3Dz only ("xyz" all three, "none"; "all": every
//                         # text file, the edge and surface files too)
#pragma once

#include <string>
#include <vector>

#include "grid/config.h"

// Whether `path` names a TOML configuration (it ends in ".toml").
bool is_toml_path(const std::string& path);

// Fills every member of `out` from the TOML file `path`: the keys given,
// defaults for the others. Throws config_error (one line naming the file,
// and the line and key where there is one) for a syntax error, an unknown
// key, a value of the wrong type or an unusable unit. Checks no range: the
// caller checks the values as it checks the positional file.
void read_toml_config(const std::string& path, config& out);
// The same; `texts` receives, for entry p at element p - 1, the key and its
// value as read ("Lx = 12 mm", or "Lx = 0.012 (default)"), for the messages
// of the range checks.
void read_toml_config(const std::string& path, config& out, std::vector<std::string>& texts);
// The same for `text`, the content of the file `path` held in memory.
void read_toml_text(const std::string& path, const std::string& text, config& out,
                    std::vector<std::string>& texts);

// The value of `text`, a number and a unit of the dimension of `si_unit`
// (a row's unit: "m", "T", "A/m²", ...), in that SI unit; false when the
// text is not a number followed by one of the units of that dimension.
bool convert_unit(const std::string& text, const std::string& si_unit, double& out);

// The TOML form of `c`: a header comment, then every entry in table order as
// `name = value` after a `# meaning [unit]` comment, and the [output] table
// when a setting differs from its default. Reals are written in the
// shortest form that reads back to the same double, so that reading the
// text gives a bit-identical config.
std::string config_to_toml(const config& c);
