#include "driver/run.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <iostream>
#include <memory>

int sc3d_run(const run_context& ctx) {
    // The state object is large (record arrays, matrices): keep it on the heap.
    auto cube = std::make_unique<class_mcube>();
    class_mcube& c = *cube;
    c.ctx = ctx;
    std::ostream& con = c.ctx.con.info();

    // The configuration is read and checked before any file is touched, so a
    // bad input.txt never destroys the results of an earlier run.
    c.input();
    if (c.rel == 3) c.read_Jc_table();  // the measured Jc table too, before any file is touched

    if (mkdir(ctx.data_dir.c_str(), 0777) != 0 && errno != EEXIST)
        throw io_error("cannot create directory " + ctx.data_dir + ": " + std::strerror(errno));

    std::time_t start = std::time(nullptr);
    con << "\nTime start: " << std::asctime(std::localtime(&start)) << "\n";

    c.clear_files();
    c.echo_input();  // the second reading of the configuration gives the same state
    c.echo_entries();
    c.save_par();
    c.save_nodes();
    c.save_edges();
    c.save_cells();
    c.save_surfaces();

    c.save_matrix();
    std::time_t middle = std::time(nullptr);
    con << "Time: " << std::difftime(middle, start) << " sec\n\n";

    c.init();
    c.cycle_dt();

    std::time_t end1 = std::time(nullptr);
    double el = std::difftime(end1, start);
    con << "Time: " << el << " sec(" << el / 3600 << " h)\n";
    con.flush();
    return 0;
}
