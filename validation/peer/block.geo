// One eighth (x, y, z >= 0) of a rectangular superconducting block of
// 2a x 2b x 2c centred at the origin, in a box of air of side R, meshed with
// hexahedra by extrusion. Cells shrink geometrically towards the block's faces
// (see grading.py).

// The layer lists (cells nxc[] and cumulative fractions fxc[] of the block's
// half-length along x, nxa[] and fxa[] of the air beyond it, and the same for
// y and z) are written by grading.py into layers.geo beside this file.
Include "layers.geo";

Point(1) = {0, 0, 0};
e1[] = Extrude {a, 0, 0} { Point{1}; Layers{nxc[], fxc[]}; };
e2[] = Extrude {R - a, 0, 0} { Point{e1[0]}; Layers{nxa[], fxa[]}; };
lines[] = {e1[1], e2[1]};

surfs[] = {};
For i In {0:1}
  s1[] = Extrude {0, b, 0} { Curve{lines[i]}; Layers{nyc[], fyc[]}; Recombine; };
  s2[] = Extrude {0, R - b, 0} { Curve{s1[0]}; Layers{nya[], fya[]}; Recombine; };
  surfs[] += {s1[1], s2[1]};
EndFor

vols[] = {};
For i In {0:3}
  v1[] = Extrude {0, 0, c} { Surface{surfs[i]}; Layers{nzc[], fzc[]}; Recombine; };
  v2[] = Extrude {0, 0, R - c} { Surface{v1[0]}; Layers{nza[], fza[]}; Recombine; };
  vols[] += {v1[1], v2[1]};
EndFor

e = 1e-6;
// vols[0] is the block (first x part, first y part, first z part)
Physical Volume("Cond", 1) = {vols[0]};
Physical Volume("Air", 2) = {vols[{1:7}]};
face_x[] = Surface In BoundingBox {a - e, -e, -e, a + e, b + e, c + e};
face_y[] = Surface In BoundingBox {-e, b - e, -e, a + e, b + e, c + e};
face_z[] = Surface In BoundingBox {-e, -e, c - e, a + e, b + e, c + e};
Physical Surface("BndCond", 10) = {face_x[], face_y[], face_z[]};
out_x[] = Surface In BoundingBox {R - e, -e, -e, R + e, R + e, R + e};
out_y[] = Surface In BoundingBox {-e, R - e, -e, R + e, R + e, R + e};
out_z[] = Surface In BoundingBox {-e, -e, R - e, R + e, R + e, R + e};
Physical Surface("Outer", 20) = {out_x[], out_y[], out_z[]};
bot[] = Surface In BoundingBox {-e, -e, -e, R + e, R + e, e};
Physical Surface("Bottom", 30) = {bot[]};
botc[] = Surface In BoundingBox {-e, -e, -e, a + e, b + e, e};
Physical Surface("BottomCond", 31) = {botc[]};
