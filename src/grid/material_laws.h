// The E-J laws a run can choose by entry rel: one line per law.
//
// Every part that names the laws reads this list: the switch's enumerators
// (material_law, grid/switches.h) and its parse (switches_of), the range,
// the expected values and the description of entry rel in the entry table
// (grid/config_table.cpp, from which the README's table of entries is
// generated), the law's name in the case report (law_name), and in solver/
// the laws' variant and the factory make_ej_law (solver/ej_law.h). Adding a
// law is its class in solver/ej_law.h and one line here.
//
// A line: LAW(code, enumerator, class, power_form, name, description)
//   code         the value of entry rel (the codes run 1, 2, ... in order)
//   enumerator   its material_law value
//   class        the class of solver/ej_law.h that is the law; only solver/
//                expands this column (here it is a name, not a type: grid/
//                includes nothing of the layer above and never uses it)
//   power_form   E = Ec (|J|/Jc)^n along J with the cell's Jc and n (what
//                the conjugate moves may form by squaring)
//   name         the law in the case report ("Law: ...")
//   description  the law in entry rel's description
#pragma once

#define SC3D_MATERIAL_LAWS(LAW)                                                          \
    LAW(1, constant_jc, power_law, true, "constant Jc", "constant Jc")                   \
    LAW(2, jc_of_b, jc_of_b_law, true, "Jc(B)", "Jc(B)")                                 \
    LAW(3, jc_table, jc_table_law, true, "Jc(B, angle) from data/JcBload.txt",           \
        "measured table data/JcBload.txt")                                               \
    LAW(4, anisotropic, anisotropic_law, false, "anisotropic Jc", "anisotropic")         \
    LAW(5, flux_flow, flux_flow_law, false, "linear flux flow above Jc",                 \
        "linear flux flow above Jc")

// Entry rel: the E-J law of the superconductor.
enum class material_law {
#define SC3D_LAW_ENUMERATOR(code, enumerator, ...) enumerator,
    SC3D_MATERIAL_LAWS(SC3D_LAW_ENUMERATOR)
#undef SC3D_LAW_ENUMERATOR
};

// One law of the list, as the lower layers read it.
struct material_law_entry {
    int code;
    material_law law;
    bool power_form;
    const char* name;
    const char* description;
};

constexpr material_law_entry k_material_laws[] = {
#define SC3D_LAW_ENTRY(code, enumerator, cls, power_form, name, description) \
    {code, material_law::enumerator, power_form, name, description},
    SC3D_MATERIAL_LAWS(SC3D_LAW_ENTRY)
#undef SC3D_LAW_ENTRY
};

constexpr int k_material_law_count =
    static_cast<int>(sizeof k_material_laws / sizeof k_material_laws[0]);

// The codes run 1, 2, ... in the order of the enumerators: the entry's
// value and the enumerator are one the other's index.
constexpr bool material_law_codes_in_order() {
    for (int q = 0; q < k_material_law_count; ++q)
        if (k_material_laws[q].code != q + 1 || static_cast<int>(k_material_laws[q].law) != q)
            return false;
    return true;
}
static_assert(material_law_codes_in_order(), "the codes of the laws must run 1, 2, ... in order");

constexpr const material_law_entry& material_law_of(material_law law) {
    return k_material_laws[static_cast<int>(law)];
}

// The law's name in the case report.
constexpr const char* law_name(material_law law) { return material_law_of(law).name; }

// The power-law forms of the dissipation (constant Jc, Jc(B), the Jc table),
// as opposed to the anisotropic and the flux-flow law.
constexpr bool is_power_law(material_law law) { return material_law_of(law).power_form; }
