// VTK XML files written by the program itself: a rectilinear grid (.vtr)
// with its arrays as raw binary appended data, and a collection (.pvd) that
// orders such grids in time.
//
// The format is a few lines of XML and the arrays' bytes, so the solver does
// not link libvtk (a large dependency, with its own ABI per Debian release)
// for it; VTK's own readers check these files in the tests.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A rectilinear grid: cells between per-axis node coordinates, which need
// not be evenly spaced (graded meshes, stacks of tapes with their gaps). An
// axis given one coordinate is a plane of cells one layer thick (a grid one
// cell wide whose nodes coincide there). Cell and point arrays run with x
// fastest, then y, then z.
class vtr_grid {
public:
    vtr_grid(std::vector<double> x, std::vector<double> y, std::vector<double> z);

    std::int64_t cells() const;
    std::int64_t points() const;

    // An array of `components` values per cell (or per point), Float64.
    void add_cell_array(const std::string& name, int components, std::vector<double> values);
    void add_point_array(const std::string& name, int components, std::vector<double> values);
    // One byte per cell, UInt8 (a material code).
    void add_cell_array(const std::string& name, std::vector<std::uint8_t> values);
    // One value for the whole grid (TIME, the step), written in the XML.
    void add_field(const std::string& name, double value);
    // The cell arrays a viewer shows first (colour, glyphs); "" for none.
    void set_active_cell_arrays(std::string scalars, std::string vectors) {
        active_scalars_ = std::move(scalars);
        active_vectors_ = std::move(vectors);
    }

    // The grid as the piece of a larger one whose node indices along axis a
    // start at `first` (0 by default): its extent in the whole grid's.
    void set_extent_start(int a, int first) { first_[a] = first; }

    // Writes the .vtr file; throws io_error naming the path and the reason.
    void write(const std::string& path) const;

    // One piece of a grid cut among processes: its extent in the whole
    // grid's node indices ("i0 i1 j0 j1 k0 k1") and its .vtr file.
    struct piece {
        std::string extent;
        std::string file;
    };
    // Writes the .pvtr file that joins `pieces` into the grid of extent
    // `whole`, declaring the arrays of this grid (every piece has the same
    // arrays). Throws io_error.
    void write_parallel(const std::string& path, const std::string& whole,
                        const std::vector<piece>& pieces) const;
    // This grid's extent in the whole grid's node indices.
    std::string extent() const;

private:
    struct array {
        std::string name;
        int components;
        std::vector<double> f64;
        std::vector<std::uint8_t> u8;
        std::size_t bytes() const { return f64.size() * sizeof(double) + u8.size(); }
        const char* data() const;
    };
    void check_size(const std::string& name, std::size_t values, std::int64_t count) const;
    std::string xml(std::vector<const array*>& order) const;

    std::vector<double> axis_[3];
    int first_[3] = {0, 0, 0};
    std::vector<array> cell_, point_;
    std::vector<std::pair<std::string, double>> field_;
    std::string active_scalars_, active_vectors_;
};

// One grid of a collection at one time: its file (relative to the .pvd),
// its part number and name (several grids at one time), the step it holds.
struct pvd_entry {
    double time;
    int part;
    std::string name;
    std::string file;
    int step;
};

// Writes the collection `entries` to `path`, through a temporary file that is
// renamed into place, so that a reader (ParaView reloading during a run)
// never sees half a file. Throws io_error.
void write_pvd(const std::string& path, const std::vector<pvd_entry>& entries);

// The entries of a collection written by write_pvd; none when the file
// cannot be read. Lines that are no entry are skipped.
std::vector<pvd_entry> read_pvd(const std::string& path);

// The shortest decimal text that reads back to `v`.
std::string vtk_number(double v);
