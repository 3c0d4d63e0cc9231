/*
 * Builds VTK XML files by hand: a rectilinear grid with its arrays, the file that joins a grid cut
 * into pieces, and a collection of grids in time. A vtr_grid is filled first, each array's length
 * being checked against the axes, and written afterwards. For a .vtr, xml() lays out the text and
 * fixes the byte offsets, then write() appends the raw blocks in the same order, so the two must
 * change together. write_pvd and read_pvd are a pair as well: the reader relies on the writer
 * putting each entry on a line of its own.
 */
#include "output/vtk_files.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "grid/files.h"
#include "grid/records.h"

namespace {

// The byte order of this machine, which the raw arrays are written in.
const char* byte_order() {
    const std::uint16_t one = 1;
    unsigned char first = 0;
    // The lowest byte of 1 holds the 1, so finding it at the first address means the low byte is
    // stored first.
    std::memcpy(&first, &one, 1);
    return first == 1 ? "LittleEndian" : "BigEndian";
}

std::int64_t cells_along(const std::vector<double>& axis) {
    // n nodes bound n - 1 cells, but a single coordinate still counts as one layer: 5 coordinates
    // give 4 cells, 1 gives 1. Without this case a flat grid would have 0 cells.
    return axis.size() > 1 ? static_cast<std::int64_t>(axis.size()) - 1 : 1;
}

// The XML attribute text of `s`: the names here are plain, but a quote or an
// ampersand would end the attribute.
std::string attribute(const std::string& s) {
    // Characters are read from `s` and appended to a separate string, so the ampersand of an
    // inserted entity is not escaped a second time.
    std::string out;
    for (char ch : s) {
        if (ch == '&') out += "&amp;";
        else if (ch == '"') out += "&quot;";
        else if (ch == '<') out += "&lt;";
        else out += ch;
    }
    return out;
}

// The value of attribute `name` on the XML line `line`, or "".
std::string attribute_of(const std::string& line, const std::string& name) {
    // The leading space makes the whole attribute name match: a search for step does not stop at
    // timestep="..., where the letter before it is an e.
    const std::string key = " " + name + "=\"";
    const std::size_t p = line.find(key);
    if (p == std::string::npos) return "";
    const std::size_t b = p + key.size(), e = line.find('"', b);
    return e == std::string::npos ? "" : line.substr(b, e - b);
}

}  // namespace

std::string vtk_number(double v) {
    char buf[32];
    // Without a precision argument to_chars gives the shortest text that round-trips, whatever the
    // locale. A double needs at most 24 characters, so 32 always suffice and the error code is not
    // tested. No terminating null is written, hence the length taken from r.ptr.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

vtr_grid::vtr_grid(std::vector<double> x, std::vector<double> y, std::vector<double> z)
    : axis_{std::move(x), std::move(y), std::move(z)} {}

std::int64_t vtr_grid::cells() const {
    return cells_along(axis_[0]) * cells_along(axis_[1]) * cells_along(axis_[2]);
}

std::int64_t vtr_grid::points() const {
    return static_cast<std::int64_t>(axis_[0].size()) *
           static_cast<std::int64_t>(axis_[1].size()) * static_cast<std::int64_t>(axis_[2].size());
}

const char* vtr_grid::array::data() const {
    // Each array fills just one of f64 and u8, so an empty f64 marks a UInt8 array; xml() and
    // write_parallel() choose the type name by the same test.
    return f64.empty() ? reinterpret_cast<const char*>(u8.data())
                       : reinterpret_cast<const char*>(f64.data());
}

void vtr_grid::check_size(const std::string& name, std::size_t values, std::int64_t count) const {
    // A reader works out an array's length from the extent and the component count, so a wrong
    // size must not reach the file. A grid of 2 x 3 x 1 cells needs 18 values for a 3-component
    // cell array. A mismatch is a caller's error, hence logic_error and not io_error.
    if (static_cast<std::int64_t>(values) != count)
        throw std::logic_error("vtr_grid: array " + name + " holds " + std::to_string(values) +
                               " values, expected " + std::to_string(count));
}

void vtr_grid::add_cell_array(const std::string& name, int components, std::vector<double> v) {
    check_size(name, v.size(), cells() * components);
    cell_.push_back({name, components, std::move(v), {}});
}

void vtr_grid::add_point_array(const std::string& name, int components, std::vector<double> v) {
    check_size(name, v.size(), points() * components);
    point_.push_back({name, components, std::move(v), {}});
}

void vtr_grid::add_cell_array(const std::string& name, std::vector<std::uint8_t> v) {
    check_size(name, v.size(), cells());
    cell_.push_back({name, 1, {}, std::move(v)});
}

void vtr_grid::add_field(const std::string& name, double value) { field_.emplace_back(name, value); }

// The XML part of the file, up to the '_' that starts the appended data;
// `order` receives the arrays in the order of their offsets.
std::string vtr_grid::xml(std::vector<const array*>& order) const {
    std::ostringstream o;
    const std::string extent = this->extent();
    o << "<?xml version=\"1.0\"?>\n<VTKFile type=\"RectilinearGrid\" version=\"1.0\" byte_order=\""
      << byte_order() << "\" header_type=\"UInt64\">\n  <RectilinearGrid WholeExtent=\"" << extent
      << "\">\n    <FieldData>\n";
    for (const auto& [name, value] : field_)
        o << "      <DataArray type=\"Float64\" Name=\"" << attribute(name)
          << "\" NumberOfTuples=\"1\" format=\"ascii\">" << vtk_number(value) << "</DataArray>\n";
    o << "    </FieldData>\n    <Piece Extent=\"" << extent << "\">\n";
    // Offsets count from the byte after the '_'. Each block takes 8 bytes for its length plus its
    // data, so after a Float64 array of 10 values at offset 0 the next one starts at 88.
    std::uint64_t offset = 0;
    auto arrays = [&](const char* tag, const std::vector<array>& list, std::string active) {
        o << "      <" << tag << active << ">\n";
        for (const array& a : list) {
            o << "        <DataArray type=\"" << (a.f64.empty() ? "UInt8" : "Float64") << "\" Name=\""
              << attribute(a.name) << "\" NumberOfComponents=\"" << a.components
              << "\" format=\"appended\" offset=\"" << offset << "\"/>\n";
            offset += sizeof(std::uint64_t) + a.bytes();
            // These pointers lead into point_ and cell_, so they hold only until another array is
            // added; write() uses them at once.
            order.push_back(&a);
        }
        o << "      </" << tag << ">\n";
    };
    std::string active;
    if (!active_scalars_.empty()) active += " Scalars=\"" + attribute(active_scalars_) + "\"";
    if (!active_vectors_.empty()) active += " Vectors=\"" + attribute(active_vectors_) + "\"";
    arrays("PointData", point_, "");
    arrays("CellData", cell_, active);
    const char* const names[3] = {"x", "y", "z"};
    o << "      <Coordinates>\n";
    // The axes take the last offsets and are not put in `order`; write() appends them itself after
    // the arrays, x, y, z.
    for (int a = 0; a < 3; ++a) {
        o << "        <DataArray type=\"Float64\" Name=\"" << names[a]
          << "\" NumberOfComponents=\"1\" format=\"appended\" offset=\"" << offset << "\"/>\n";
        offset += sizeof(std::uint64_t) + axis_[a].size() * sizeof(double);
    }
    o << "      </Coordinates>\n    </Piece>\n  </RectilinearGrid>\n"
      << "  <AppendedData encoding=\"raw\">\n   _";
    // The text must end right at the '_': anything after it would count as data and shift every
    // block.
    return o.str();
}

std::string vtr_grid::extent() const {
    std::string e;
    for (int a = 0; a < 3; ++a) {
        // Extents are inclusive node indices. Axes of 5, 4 and 1 coordinates give "0 4 0 3 0 0";
        // with a start of 10 along x the first pair becomes "10 14".
        const std::size_t last = axis_[a].size() > 1 ? axis_[a].size() - 1 : 0;
        e += (a ? " " : "") + std::to_string(first_[a]) + " " +
             std::to_string(first_[a] + static_cast<std::int64_t>(last));
    }
    return e;
}

void vtr_grid::write_parallel(const std::string& path, const std::string& whole,
                              const std::vector<piece>& pieces) const {
    std::ofstream out = open_out(path, false);
    out << "<?xml version=\"1.0\"?>\n<VTKFile type=\"PRectilinearGrid\" version=\"1.0\" byte_order=\""
        << byte_order() << "\" header_type=\"UInt64\">\n  <PRectilinearGrid WholeExtent=\"" << whole
        << "\" GhostLevel=\"0\">\n";
    // Only names, types and component counts are taken from this grid's arrays. The values stay in
    // the piece files, so no offsets are needed here.
    auto arrays = [&](const char* tag, const std::vector<array>& list, const std::string& active) {
        out << "    <" << tag << active << ">\n";
        for (const array& a : list)
            out << "      <PDataArray type=\"" << (a.f64.empty() ? "UInt8" : "Float64") << "\" Name=\""
                << attribute(a.name) << "\" NumberOfComponents=\"" << a.components << "\"/>\n";
        out << "    </" << tag << ">\n";
    };
    std::string active;
    if (!active_scalars_.empty()) active += " Scalars=\"" + attribute(active_scalars_) + "\"";
    if (!active_vectors_.empty()) active += " Vectors=\"" + attribute(active_vectors_) + "\"";
    arrays("PPointData", point_, "");
    arrays("PCellData", cell_, active);
    out << "    <PCoordinates>\n";
    for (const char* name : {"x", "y", "z"})
        out << "      <PDataArray type=\"Float64\" Name=\"" << name << "\" NumberOfComponents=\"1\"/>\n";
    out << "    </PCoordinates>\n";
    for (const piece& p : pieces)
        out << "    <Piece Extent=\"" << p.extent << "\" Source=\"" << attribute(p.file) << "\"/>\n";
    out << "  </PRectilinearGrid>\n</VTKFile>\n";
    close_out(out, path);
}

void vtr_grid::write(const std::string& path) const {
    std::vector<const array*> order;
    const std::string head = xml(order);
    std::ofstream out = open_out(path, false);
    out.write(head.data(), static_cast<std::streamsize>(head.size()));
    // The byte count in front is a 64-bit integer in the machine's own byte order, as header_type
    // and byte_order announce in the XML.
    auto block = [&out](const char* data, std::uint64_t bytes) {
        out.write(reinterpret_cast<const char*>(&bytes), sizeof bytes);
        out.write(data, static_cast<std::streamsize>(bytes));
    };
    for (const array* a : order) block(a->data(), a->bytes());
    for (const std::vector<double>& axis : axis_)
        block(reinterpret_cast<const char*>(axis.data()), axis.size() * sizeof(double));
    const char tail[] = "\n  </AppendedData>\n</VTKFile>\n";
    // The size less one leaves out the string's terminating null, which does not belong in the
    // XML.
    out.write(tail, sizeof tail - 1);
    close_out(out, path);
}

void write_pvd(const std::string& path, const std::vector<pvd_entry>& entries) {
    // The temporary file lies in the same folder as the target, so the rename stays within one
    // file system.
    const std::string tmp = path + ".tmp";
    std::ofstream out = open_out(tmp, false);
    out << "<?xml version=\"1.0\"?>\n<VTKFile type=\"Collection\" version=\"1.0\" byte_order=\""
        << byte_order() << "\">\n  <Collection>\n";
    for (const pvd_entry& e : entries)
        out << "    <DataSet timestep=\"" << vtk_number(e.time) << "\" part=\"" << e.part
            << "\" name=\"" << attribute(e.name) << "\" step=\"" << e.step << "\" file=\""
            << attribute(e.file) << "\"/>\n";
    out << "  </Collection>\n</VTKFile>\n";
    close_out(out, tmp);
    // Cleared so that the message below cannot report an error left over from an earlier call.
    errno = 0;
    if (std::rename(tmp.c_str(), path.c_str()) != 0)
        throw io_error("cannot rename " + tmp + " to " + path + ": " + std::strerror(errno));
}

std::vector<pvd_entry> read_pvd(const std::string& path) {
    std::vector<pvd_entry> entries;
    std::ifstream in(path);
    std::string line;
    // A file that could not be opened makes the first getline fail, so the result is an empty list
    // and no exception.
    while (std::getline(in, line)) {
        if (line.find("<DataSet ") == std::string::npos) continue;
        const std::string time = attribute_of(line, "timestep"), step = attribute_of(line, "step");
        const std::string part = attribute_of(line, "part"), file = attribute_of(line, "file");
        // The name alone may be missing or empty; an entry without a time, step, part or file is
        // dropped.
        if (time.empty() || step.empty() || part.empty() || file.empty()) continue;
        entries.push_back({std::strtod(time.c_str(), nullptr), std::atoi(part.c_str()),
                           attribute_of(line, "name"), file, std::atoi(step.c_str())});
    }
    return entries;
}
