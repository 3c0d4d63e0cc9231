// Set-up between the matrices and the time loop: sector ranges, the far-field
// expansion and the transport-current source.
#include <ctime>
#include <iostream>

#include "driver/class_cube.h"
#include "matrices/potential_sums.h"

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
    // The whole-grid sums, chosen once; the choice's note (direct sums where
    // the FFT sums cannot be taken) is printed here.
    chosen_sums chosen = make_potential_sums(*this);
    sums_ = std::move(chosen.sums);
    print_report(ctx.con, chosen.report);
    const std::time_t b = std::time(nullptr);
    ctx.con.info() << "Time: " << std::difftime(b, a) << " sec\n\n";
}
