/*
 * Computes the field-dependent Jc of two laws from the configured Jc, not the previous one, and
 * builds the run's law object from its switch.
 */
#include "solver/ej_law.h"

#include <cmath>

double jc_of_b_law::Jc_in_field(double Bn, double /*Jc_prev*/) const {
    return Jc_ / std::pow(1 + Bn / B0_, alpha_);
}

double anisotropic_law::Jc_in_field(double Bn, double /*Jc_prev*/) const {
    // Halfway up the ramp, Bn = 0.0005 gives 2/3 Jc_; the end meets Jc_/3 without a jump.
    if (Bn <= ej_law_detail::aniso_ramp)
        return Jc_ - (Jc_ - Jc_ / 3) * Bn / ej_law_detail::aniso_ramp;
    return Jc_ / 3;
}

ej_law make_ej_law(material_law law, const law_constants& k) {
    switch (law) {
#define SC3D_LAW_CASE(code, enumerator, cls, ...) \
    case material_law::enumerator:                \
        return ej_law(cls(k));
        SC3D_MATERIAL_LAWS(SC3D_LAW_CASE)
#undef SC3D_LAW_CASE
    }
    // Reached only when no case matches: the power law is the fallback.
    return ej_law(power_law(k));
}
