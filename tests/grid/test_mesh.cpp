// The mesh's whole-grid boxes and the box loop; the console lines a builder
// returns instead of printing them.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "grid/console_report.h"
#include "grid/mesh.h"
#include "grid/run_context.h"

namespace {

// A grid with a different count along every axis, so that a box with two
// extents swapped or a node count where a cell count belongs visits other
// indices.
mesh sized_mesh() {
    mesh m;
    m.set_sizes(4, 3, 2, 4e-3, 3e-3, 2e-3);
    return m;
}

}  // namespace

// Every whole-grid box visits the numbers 0 .. count-1 of its entity kind
// once each and in increasing order: the loops that fill or sum over the
// records in numbering order keep their order (and their rounding).
TEST(Box, WholeGridBoxesVisitTheNumberingInOrder) {
    const mesh m = sized_mesh();
    struct Case {
        const char* name;
        box b;
        int count;
        std::function<int(int, int, int)> number;
    };
    std::vector<Case> cases = {
        {"cells", m.cell_box(), m.ncells, [&](int i, int j, int k) { return m.icell(i, j, k); }},
        {"nodes", m.node_box(), m.nnodes, [&](int i, int j, int k) { return m.inode(i, j, k); }},
    };
    for (int a = 0; a < 3; ++a) {
        cases.push_back({"edges", m.edge_box(a), m.edge_count(a),
                         [&m, a](int i, int j, int k) { return m.edge_index(a, i, j, k); }});
        cases.push_back({"surfaces", m.surface_box(a), m.surface_count(a),
                         [&m, a](int i, int j, int k) { return m.surface_index(a, i, j, k); }});
    }
    for (const Case& c : cases) {
        std::vector<int> seen;
        c.b.for_each([&](int i, int j, int k) { seen.push_back(c.number(i, j, k)); });
        ASSERT_EQ(static_cast<int>(seen.size()), c.count) << c.name;
        EXPECT_EQ(c.b.count(), c.count) << c.name;
        for (int n = 0; n < c.count; ++n) ASSERT_EQ(seen[n], n) << c.name << " visit " << n;
    }
}

TEST(Box, EmptyAndPartialBoxes) {
    struct Case {
        box b;
        long long count;
    };
    const Case cases[] = {
        {{{0, 0, 0}, {0, 0, 0}}, 0},   // nothing
        {{{2, 0, 0}, {1, 3, 3}}, 0},   // hi below lo along x: empty, not negative
        {{{1, 2, 0}, {3, 3, 2}}, 4},   // 2 x 1 x 2 from (1, 2, 0)
    };
    for (const Case& c : cases) {
        long long visits = 0;
        c.b.for_each([&](int i, int j, int k) {
            EXPECT_TRUE(c.b.contains(i, j, k));
            ++visits;
        });
        EXPECT_EQ(visits, c.count);
        EXPECT_EQ(c.b.count(), c.count);
    }
}

// The report holds the text a stream would have written, and printing it
// puts each line on its channel in order, warnings counted as warnings.
TEST(ConsoleReport, PrintsEachLineOnItsChannel) {
    console_report r;
    const double radius = 0.001 + 0.001 / 300;
    r.info("The analytical formula radius ", radius, " m\n");
    r.note("sc3d: note: ", "a choice", "\n");
    r.warn("Warning: ", 3, " of them\n");
    r.info("cmAx...\n");
    std::ostringstream streamed;
    streamed << "The analytical formula radius " << radius << " m\n" << "cmAx...\n";

    std::ostringstream out, err;
    const console con(out, err, verbosity::normal);
    print_report(con, r);
    EXPECT_EQ(out.str(), streamed.str());
    EXPECT_EQ(err.str(), "sc3d: note: a choice\nWarning: 3 of them\n");
    EXPECT_EQ(con.warnings(), 1);
}
