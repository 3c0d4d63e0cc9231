// Set-up between the matrices and the time loop: sector ranges, the far-field
// expansion and the transport-current source.
#include <ctime>
#include <iostream>

#include "driver/class_cube.h"

void class_mcube::init() {
    const std::time_t a = std::time(nullptr);
    // Given by the run, not by input(): reading a configuration stays quiet.
    warn_implausible();
    warn_unresolved_front();
    print_report(ctx.con, coinciding_groups_report());
    ctx.con.info() << "Range of sectors:\n" << "sec i  j  k \n";
    for (int g = 0; g < ngroups; ++g) print_report(ctx.con, sector_group_report(g));
    if (multipole == 1) {
        ne_range();
        save_sectors();
        print_report(ctx.con, multipole_emA());
        print_report(ctx.con, ne_range_db());
        vs_sadr();
        vs_rijk1();
        s_dis();
    }
    if (Ismax != 0) {
        set_us();
        print_report(ctx.con, matrix_snA());
    }
    print_report(ctx.con, choose_sums());
    const std::time_t b = std::time(nullptr);
    ctx.con.info() << "Time: " << std::difftime(b, a) << " sec\n\n";
}
