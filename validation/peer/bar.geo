// A slice of a long bar of 2a x 2b cross-section in a field along its axis z:
// one quarter of the cross-section (x, y >= 0) and the air around it out to
// R, one layer of hexahedra of thickness L along z. Both faces of the slice
// carry n x H = 0 (the field of an endless bar in a parallel field has no
// component across z), so the slice is the endless bar and its loss per metre
// is that of the slice over L. The same block.pro solves it: at z = 0, phi = 0
// and zero edge values give n x H = 0; at z = L, where phi = Ha L, the face's
// nodes carry phi (the group PhiCond), so that its tangential h is zero too.

// nxc[], fxc[], nxa[], fxa[] and the same for y: grading.py's layers.geo
// (its z lists are not used); L is the slice's thickness.
Include "layers.geo";
Include "slice.geo";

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
  v[] = Extrude {0, 0, L} { Surface{surfs[i]}; Layers{1}; Recombine; };
  vols[] += {v[1]};
EndFor

e = 1e-9;
Physical Volume("Cond", 1) = {vols[0]};
Physical Volume("Air", 2) = {vols[{1:3}]};
face_x[] = Surface In BoundingBox {a - e, -e, -e, a + e, b + e, L + e};
face_y[] = Surface In BoundingBox {-e, b - e, -e, a + e, b + e, L + e};
Physical Surface("BndCond", 10) = {face_x[], face_y[]};
out_x[] = Surface In BoundingBox {R - e, -e, -e, R + e, R + e, L + e};
out_y[] = Surface In BoundingBox {-e, R - e, -e, R + e, R + e, L + e};
top[] = Surface In BoundingBox {-e, -e, L - e, R + e, R + e, L + e};
topc[] = Surface In BoundingBox {-e, -e, L - e, a + e, b + e, L + e};
Physical Surface("Outer", 20) = {out_x[], out_y[], top[]};  // top[] holds topc[]
bot[] = Surface In BoundingBox {-e, -e, -e, R + e, R + e, e};
Physical Surface("Bottom", 30) = {bot[]};
botc[] = Surface In BoundingBox {-e, -e, -e, a + e, b + e, e};
Physical Surface("BottomCond", 31) = {botc[]};
// the top face's tangential h is the gradient of phi = Ha L held there
Physical Surface("PhiCond", 32) = {topc[]};
