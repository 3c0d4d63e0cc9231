#include "grid/switches.h"

#include <string>

#include "grid/records.h"

namespace {

// The switch of entry `name` whose values 'first', first + 1, ... map in
// order to the enumerators 0, 1, ... of E (count of them).
template <class E>
E choice(const char* name, double value, int first, int count) {
    for (int k = 0; k < count; ++k)
        if (value == first + k) return static_cast<E>(k);
    throw config_error("entry " + std::string(name) + " = " + std::to_string(value) +
                       ": expected one of " + std::to_string(first) + " to " +
                       std::to_string(first + count - 1));
}

}  // namespace

physics_switches switches_of(const config& c) {
    physics_switches s;
    s.law = choice<material_law>("rel", c.rel, 1, k_material_law_count);
    s.symmetry = choice<sector_symmetry>("symm", c.symm, 0, 3);
    s.wave = choice<waveform>("Bamode", c.Bamode, 0, 3);
    s.shape = choice<sample_shape>("shape", c.shape, 0, 6);
    s.mesh = choice<mesh_kind>("mesh", c.mesh, 1, 3);
    s.layout = choice<matrix_layout>("matrix_mode", c.matrix_mode, 0, 2);
    return s;
}
