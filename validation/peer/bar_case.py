"""Runs the GetDP peer on a long bar in a parallel field, a case with an
exact answer (validation/bar.py), and prints its loss per cycle and metre.

usage: bar_case.py OUTDIR BM_T MESH NS [HALF]

The bar has the block's cross-section across the field (10 x 6 mm, the
field along the endless axis z), Jc = 1e7 A/m2, n = 25, 50 Hz: block.pro on
a slice of it one hexahedron thick (bar.geo), with the cells of the block's
mesh MESH across it. HALF = 1 stops at 3T/4 and doubles (T/4, 3T/4] (the
block's runs do the same). Writes bar.json (loss per metre, J/m) into OUTDIR;
a case whose bar.json exists is not run again.
"""
import json
import os
import sys

import grading
import loss
from peer_case import A, B, FREQ, MESHES, solve

HERE = os.path.dirname(os.path.abspath(__file__))
R = 20e-3      # air out to R: the field outside an endless bar is the applied one
L = 2e-4       # thickness of the slice


def run(outdir, bm, mesh, ns, half=False):
    os.makedirs(outdir, exist_ok=True)
    result = os.path.join(outdir, "bar.json")
    if os.path.exists(result):
        with open(result) as f:
            return json.load(f)
    h = MESHES[mesh]
    with open(os.path.join(outdir, "layers.geo"), "w") as f:
        f.write(grading.layers_geo(A, B, L, R, *h))
    with open(os.path.join(outdir, "slice.geo"), "w") as f:
        f.write(f"L = {L!r};\n")
    end = 0.75 if half else 1.25
    wall, text = solve(outdir, "bar", {"Bm": bm, "ns": ns, "freq": FREQ, "ncyc": end - 0.25})
    sign = loss.field_sign(os.path.join(outdir, "block.pro"))
    q, qm, covered = loss.cycle_loss(os.path.join(outdir, "run"), sign * bm, FREQ, end)
    # block.pro integrates 8 times the quarter slice (its mirror in z
    # included): the bar's loss per metre is 4 quarters over L
    scale = 4.0 / (8.0 * L)
    nx = len(grading.graded(A, h[0], h[1], h[2]))
    ny = len(grading.graded(B, h[0], h[1], h[2]))
    out = {"Bm": bm, "mesh": mesh, "ns": ns, "half": half, "Q": q * scale, "Qloop": qm * scale,
           "covered": covered, "quads_quarter": nx * ny, "wall": wall,
           "not_converged_steps": text.count("did NOT converge")}
    with open(result, "w") as f:
        json.dump(out, f, indent=1)
    return out


if __name__ == "__main__":
    half = len(sys.argv) > 5 and sys.argv[5] == "1"
    print(json.dumps(run(sys.argv[1], float(sys.argv[2]), sys.argv[3], int(sys.argv[4]), half)))
