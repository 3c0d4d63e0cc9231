// Builders of the entity records from a grid: each returns the records it
// builds, with their geometry and the start values of the physics fields.
#pragma once

#include <vector>

#include "grid/records.h"

class grid_model;

std::vector<node_rec> build_nodes(const grid_model& g);
// The edges along axis.
std::vector<edge_rec> build_edges(const grid_model& g, int axis);
// The superconductor's Jc and n in every cell (the linear material and the
// shapes are marked afterwards, grid_model::build_records).
std::vector<cell_rec> build_cells(const grid_model& g);
// The surfaces normal to axis; reads the cell records (the attached volume).
std::vector<surface_rec> build_surfaces(const grid_model& g, int axis);
// Centres of the observation box's cells, 3 per cell.
std::vector<double> observation_centres(const grid_model& g);
