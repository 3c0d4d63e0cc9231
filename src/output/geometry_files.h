// The geometry files, written from the built records: nodes.txt and
// cells.txt always, edgesX/Y/Z.txt and surfaces_X/Y/Z.txt with the entity
// files; nothing when the run writes no files.
#pragma once

class grid_model;

void write_geometry_files(const grid_model& g);
