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
    // 0: the last step only.
    int save_every = 1;
    text_fields fields = text_fields::xyz;
    // The files of one line per edge or surface: the geometry files
    // edgesX/Y/Z.txt and surfaces_X/Y/Z.txt (nodes.txt and cells.txt are
    // always written), and the per-step output_Jx/y/z.txt and
    // output_dTx/y/z.txt.
    bool entity_files = true;

    // The settings of a named-key (TOML) configuration without an [output]
    // table: the loss files and the summary every step, the geometry once,
    // output3Dz and the cross-sections at the last step. A 16^3 cube over 50
    // steps writes 2 MB instead of 268 MB.
    static output_settings lean() {
        output_settings o;
        o.save_every = 0;
        o.fields = text_fields::z;
        o.entity_files = false;
        return o;
    }

    bool operator==(const output_settings& o) const {
        return vtk == o.vtk && save_every == o.save_every && fields == o.fields &&
               entity_files == o.entity_files;
    }
    bool operator!=(const output_settings& o) const { return !(*this == o); }
};

// "xyz", "z", "none".
inline const char* text_fields_name(text_fields f) {
    return f == text_fields::xyz ? "xyz" : f == text_fields::z ? "z" : "none";
}

// The value of a TOML text_fields setting: "all" is "xyz" with the edge and
// surface files; the others leave those out. False when `name` is none of
// the four.
inline bool parse_text_fields(const std::string& name, output_settings& out) {
    out.entity_files = name == "all";
    if (name == "all") {
        out.fields = text_fields::xyz;
        return true;
    }
    for (text_fields g : {text_fields::xyz, text_fields::z, text_fields::none})
        if (name == text_fields_name(g)) {
            out.fields = g;
            return true;
        }
    return false;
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
