#include "matrices/potential_sums.h"

#include "matrices/operator_model.h"
#include "matrices/fft_sums.h"
#include "matrices/matrix_util.h"
#include "matrices/multipole_sums.h"
#include "matrices/slab_fft_sums.h"

void potential_sums::group_dA(operator_model& c, int g) { c.rebuild_dA_for_group(g); }

void potential_sums::source_surfaces(const operator_model& c, int d, std::int64_t& first,
                                     std::int64_t& last) const {
    first = 0;
    last = c.surface_count(d);
}

chosen_sums make_potential_sums(const operator_model& c) {
    if (c.multipole == 1) return {std::make_shared<multipole_sums>(), {}};
    // A closed periodic piece repeats every ncy cells, fewer than the ncy + 1
    // planes of its Y-surfaces: a circular FFT over the period would fold
    // the plane y = Ly onto y = 0 (sc3d_matrix::closed_periodic_piece).
    if (c.sw.layout == matrix_layout::compressed && !c.ctx.options.reference &&
        !sc3d_matrix::closed_periodic_piece(c)) {
        const char* why = nullptr;
        // On several ranks each holds a slab of the transforms.
        if (translation_invariant(c, &why) && c.ctx.comm->size() > 1)
            return {std::make_shared<slab_fft_sums>(), {}};
        if (translation_invariant(c, nullptr)) return {std::make_shared<fft_sums>(), {}};
        chosen_sums direct{std::make_shared<direct_sums>(), {}};
        direct.report.note("sc3d: note: ", why, ", so the whole-grid sums are direct, not FFT\n");
        return direct;
    }
    return {std::make_shared<direct_sums>(), {}};
}

potential_sums& operator_model::sums() {
    if (!sums_) sums_ = make_potential_sums(*this).sums;
    return *sums_;
}
