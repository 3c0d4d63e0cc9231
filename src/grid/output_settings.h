// Which result files a run writes, and at which steps.
//
// None of this changes a computed value: every step is computed and its
// loss counted whatever is saved, so the settings are not part of the
// configuration digest. A TOML configuration sets them in its [output]
// table, the command line overrides them (--vtk, --save-every K,
// --no-text-fields[=all]).
#pragma once

#include <string>

// The orderings of the per-cell table written as text: output3Dx/y/z, only
// output3Dz, or none of them.
enum class text_fields { xyz, z, none };

struct output_settings {
    // One VTK rectilinear grid per saved step under data/vtk/, with a .pvd
    // collection that gives each its physical time.
    bool vtk = false;
    // The per-step field files (cells, surfaces, edges, observation box) and
    // the VTK grids are written at steps that are a multiple of save_every,
    // and at the last step. The one-row-per-step files (loss.txt,
    // Flux_Pump.txt) and the summary are written at every step.
    int save_every = 1;
    text_fields fields = text_fields::xyz;

    bool operator==(const output_settings& o) const {
        return vtk == o.vtk && save_every == o.save_every && fields == o.fields;
    }
    bool operator!=(const output_settings& o) const { return !(*this == o); }
};

// "xyz", "z", "none".
inline const char* text_fields_name(text_fields f) {
    return f == text_fields::xyz ? "xyz" : f == text_fields::z ? "z" : "none";
}

// The value named `name`; false when it is none of the three.
inline bool parse_text_fields(const std::string& name, text_fields& out) {
    for (text_fields f : {text_fields::xyz, text_fields::z, text_fields::none})
        if (name == text_fields_name(f)) {
            out = f;
            return true;
        }
    return false;
}
