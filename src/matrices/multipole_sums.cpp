#include "matrices/multipole_sums.h"

#include "matrices/operator_model.h"

void multipole_sums::group_dA(operator_model& c, int) {
    // Every surface, whatever the symmetry mode: the expansion needs the
    // moments of every sector, and the sweep reads dA everywhere.
    c.recal_e_sec();
    c.multipole_expansion_av_dA();
}
