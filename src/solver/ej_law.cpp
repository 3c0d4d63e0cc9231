#include "solver/ej_law.h"

#include <cmath>

double jc_of_b_law::Jc_in_field(double Bn, double /*Jc_prev*/) const {
    return Jc_ / std::pow(1 + Bn / B0_, alpha_);
}

double anisotropic_law::Jc_in_field(double Bn, double /*Jc_prev*/) const {
    if (Bn <= ej_law_detail::aniso_ramp)
        return Jc_ - (Jc_ - Jc_ / 3) * Bn / ej_law_detail::aniso_ramp;
    return Jc_ / 3;
}

ej_law make_ej_law(material_law law, const law_constants& k) {
    switch (law) {
        case material_law::constant_jc:
            return ej_law(power_law(k));
        case material_law::jc_of_b:
            return ej_law(jc_of_b_law(k));
        case material_law::jc_table:
            return ej_law(jc_table_law(k));
        case material_law::anisotropic:
            return ej_law(anisotropic_law(k));
        case material_law::flux_flow:
            return ej_law(flux_flow_law(k));
    }
    return ej_law(power_law(k));
}
