/*
 * Picks the summation scheme from the cube's settings on first request, then hands out the cached
 * object.
 */
#include "matrices/potential_sums.h"

#include "driver/class_cube.h"
#include "matrices/fft_sums.h"
#include "matrices/multipole_sums.h"

void potential_sums::group_dA(class_cube& c, int g) { c.cal_av_dA(g); }

std::shared_ptr<potential_sums> make_potential_sums(const class_cube& c) {
    // Tested first, so multipole 1 wins even when the reference option is set.
    if (c.multipole == 1) return std::make_shared<multipole_sums>();
    if (c.matrix_mode == 0 && !c.ctx.options.reference) {
        const char* why = nullptr;
        if (translation_invariant(c, &why)) return std::make_shared<fft_sums>();
        c.ctx.con.note() << "sc3d: note: " << why << ", so the whole-grid sums are direct, not FFT\n";
    }
    return std::make_shared<direct_sums>();
}

potential_sums& class_cube::sums() {
    // While sums_ is set, later changes to the settings do not switch the scheme.
    if (!sums_) sums_ = make_potential_sums(*this);
    return *sums_;
}
