// The E-J law of the superconducting cells: the dissipation function U(J)
// that the minimisation lowers, the electric field E(J) of the losses and
// the files, and the critical current density a cell takes in a field.
//
// Each law is one class with the same members (the interface below, checked
// at compile time); `ej_law` holds the one chosen by `make_ej_law` from the
// material_law switch, once per run. The minimisation calls U for every
// trial of every cell, so the law is held by value and dispatched by
// std::visit (a switch, inlined), never by a virtual call.
//
// A law reads a cell only through `law_args`: the trial current and the
// cell's Jc, n and B. Those are the fields of `law_inputs`, which the trial
// cache compares bit for bit to tell whether a cached trial value still
// holds (solver/trial_cache.h): a law cannot read a cell value that is not
// part of the cache's key.
//
// The interface of a law class L:
//   double U(const law_args& a, double& Jcpar) const;  // [W/m^3]; Jcpar: the
//                                // parallel Jc the anisotropic law used
//   void E(const law_args& a, double* E) const;        // [V/m]
//   double Jc_in_field(double Bn, double Jc_prev) const;  // Jc at the field
//                                // normal to the film |Bn|; Jc_prev: the present
//   static constexpr bool constant_jc;  // Jc never changes with the field
//   static constexpr bool field_jc;     // Jc follows B: a field evaluation at
//                                       // every step before the Jc update
//   static constexpr bool table_jc;     // Jc and n come from the measured
//                                       // table (data/JcBload.txt), not Jc_in_field
// Adding a law: one class here and its line in the list of laws
// (grid/material_laws.h), which names the class: the variant below and the
// factory make_ej_law are made from that list.
#pragma once

#include <variant>

#include "grid/switches.h"

// What a law reads from a cell: the key of the trial cache.
struct law_inputs {
    double J[3];
    double Jc, N;
    double B[3];
};

// The arguments of a law's U and E: a current (the cell's, or a trial's)
// and the cell's other inputs.
struct law_args {
    const double* J;
    double Jc, n;
    const double* B;
};

// The constants of the laws, from the configuration and the derived sizes.
struct law_constants {
    double Ec = 0;            // the criterion field [V/m]
    double Jc = 0;            // the configured Jc [A/m^2]
    double B0 = 0, alpha = 0; // Jc(B) = Jc / (1 + |B|/B0)^alpha
    double Jcpa = 0, Jcpe = 0;  // the anisotropic law's Jc along and across B
    double Upe = 0, Nh = 0;   // its U scale Jcpe Ec / (n + 1) and (n + 1) / 2
    double rhoff = 0;         // the flux-flow resistivity [Ohm m]
    bool reference = false;   // the reference method: pow() for every exponent
};

// rel 1: E = Ec (|J|/Jc)^n along J, with Jc as set up.
class power_law {
public:
    static constexpr bool constant_jc = true, field_jc = false, table_jc = false;
    explicit power_law(const law_constants& k) : Ec_(k.Ec), reference_(k.reference) {}
    double U(const law_args& a, double& Jcpar) const;
    void E(const law_args& a, double* E) const;
    double Jc_in_field(double /*Bn*/, double Jc_prev) const { return Jc_prev; }

private:
    double Ec_;
    bool reference_;
};

// rel 2: the power law with Jc(B) = Jc / (1 + |Bn|/B0)^alpha.
class jc_of_b_law : public power_law {
public:
    static constexpr bool constant_jc = false, field_jc = true, table_jc = false;
    explicit jc_of_b_law(const law_constants& k)
        : power_law(k), Jc_(k.Jc), B0_(k.B0), alpha_(k.alpha) {}
    double Jc_in_field(double Bn, double Jc_prev) const;

private:
    double Jc_, B0_, alpha_;
};

// rel 3: the power law with Jc and n of the measured table.
class jc_table_law : public power_law {
public:
    static constexpr bool constant_jc = false, field_jc = true, table_jc = true;
    explicit jc_table_law(const law_constants& k) : power_law(k) {}
};

// rel 4: U = Upe ((J.b/Jcpar)^2 + (|J x b|/Jcpe)^2)^Nh about the field
// direction b, with the parallel Jc ramped from Jcpe to Jcpa over the first
// millitesla; Jc(B) falls from Jc to Jc/3 over the same ramp.
class anisotropic_law {
public:
    static constexpr bool constant_jc = false, field_jc = false, table_jc = false;
    explicit anisotropic_law(const law_constants& k)
        : Jc_(k.Jc), Jcpa_(k.Jcpa), Jcpe_(k.Jcpe), Upe_(k.Upe), Nh_(k.Nh) {}
    double U(const law_args& a, double& Jcpar) const;
    void E(const law_args& a, double* E) const;
    double Jc_in_field(double Bn, double Jc_prev) const;

private:
    double Jc_, Jcpa_, Jcpe_, Upe_, Nh_;
};

// rel 5: no field below Jc, linear flux flow E = rhoff J above it.
class flux_flow_law {
public:
    static constexpr bool constant_jc = false, field_jc = false, table_jc = false;
    explicit flux_flow_law(const law_constants& k) : rhoff_(k.rhoff) {}
    double U(const law_args& a, double& Jcpar) const;
    void E(const law_args& a, double* E) const;
    double Jc_in_field(double /*Bn*/, double Jc_prev) const { return Jc_prev; }

private:
    double rhoff_;
};

namespace ej_law_detail {
// std::variant<L...> of the types after the first.
template <class First, class... L>
struct variant_of_rest {
    using type = std::variant<L...>;
};
}  // namespace ej_law_detail

// The law of a run, one of the classes above.
class ej_law {
public:
    // The classes of the list of laws (grid/material_laws.h), in its order.
    using any = ej_law_detail::variant_of_rest<void
#define SC3D_LAW_CLASS(code, enumerator, cls, ...) , cls
                                               SC3D_MATERIAL_LAWS(SC3D_LAW_CLASS)
#undef SC3D_LAW_CLASS
                                               >::type;

    ej_law() : law_(power_law(law_constants{})) {}
    explicit ej_law(any law) : law_(law) {}

    double U(const law_args& a, double& Jcpar) const {
        return std::visit([&](const auto& l) { return l.U(a, Jcpar); }, law_);
    }
    void E(const law_args& a, double* E) const {
        std::visit([&](const auto& l) { l.E(a, E); }, law_);
    }
    double Jc_in_field(double Bn, double Jc_prev) const {
        return std::visit([&](const auto& l) { return l.Jc_in_field(Bn, Jc_prev); }, law_);
    }
    bool constant_jc() const { return property([](auto l) { return l.constant_jc; }); }
    bool field_jc() const { return property([](auto l) { return l.field_jc; }); }
    bool table_jc() const { return property([](auto l) { return l.table_jc; }); }

private:
    template <class F>
    bool property(F f) const {
        return std::visit([&](const auto& l) { return f(l); }, law_);
    }
    any law_;
};

// The law of the switch `law` with the constants k: the class of its line in
// the list of laws.
ej_law make_ej_law(material_law law, const law_constants& k);

#include "solver/ej_law_inline.h"
