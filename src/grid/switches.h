// The physics switches of a run, parsed once from the configuration's
// entries (rel, symm, Bamode, shape, mesh, matrix_mode): every choice of a
// method or a law is made on these values, never on the entries' numbers.
#pragma once

#include "grid/config.h"
#include "grid/material_laws.h"  // material_law: the laws of entry rel, one list

// Entry symm: the sector groups of the minimisation.
enum class sector_symmetry { one_sector, shifted_groups, mirror };
// Entry Bamode: the waveform of the applied field.
enum class waveform { sine, pulse_then_sine, triangle };
// Entry shape: the sample's shape in the block.
enum class sample_shape { block, sphere, cylinder, striated_tape, tape_stack, open_block };
// Entry mesh: the node spacing along x.
enum class mesh_kind { uniform, graded_x, graded_edges };
// Entry matrix_mode: the storage of the interaction matrices.
enum class matrix_layout { compressed, full };

struct physics_switches {
    material_law law = material_law::constant_jc;
    sector_symmetry symmetry = sector_symmetry::shifted_groups;
    waveform wave = waveform::sine;
    sample_shape shape = sample_shape::block;
    mesh_kind mesh = mesh_kind::uniform;
    matrix_layout layout = matrix_layout::compressed;
};

// The switches of the entries of `c`, which the entry table has checked
// (each entry one of its listed values). Throws config_error naming the
// entry and its value for a value outside them.
physics_switches switches_of(const config& c);
