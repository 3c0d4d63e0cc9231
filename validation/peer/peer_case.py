"""Runs the GetDP peer on one case and prints its loss per cycle.

usage: peer_case.py OUTDIR BM_T MESH NS [HALF [NQC [NQA]]]
MESH is a name of MESHES; NS the implicit-Euler steps per period; HALF = 1
runs to 3T/4 only and doubles the loss of the half period (T/4, 3T/4]; NQC
is the number of quadrature points of the law's terms in a hexahedron (34),
NQA that of the magnetic energy's terms (34). Writes the
mesh, the power and moment files and peer.json (the loss) into OUTDIR; a case
whose peer.json exists is not run again.
"""
import json
import os
import subprocess
import sys
import time

import grading
import loss

HERE = os.path.dirname(os.path.abspath(__file__))
A, B, C = 5e-3, 3e-3, 2e-3      # half-lengths of the 10 x 6 x 4 mm block
R = 60e-3                        # side of the air box of the eighth
FREQ = 50.0
# h0 (cell at the block's faces), q (growth inside), hc (largest inside),
# qa (growth in the air), ha (largest in the air), all in m
MESHES = {
    "M1": (2e-4, 1.3, 6e-4, 1.5, 15e-3),
    "M2": (1.4e-4, 1.25, 5e-4, 1.45, 15e-3),
    "M3": (1e-4, 1.2, 4e-4, 1.4, 15e-3),
    # finer at the faces only (faster growth behind): for shallow fronts
    "S3": (7e-5, 1.4, 6e-4, 1.7, 15e-3),
}


def solve(outdir, geo, numbers):
    """Copies GEO.geo and block.pro into OUTDIR, meshes GEO.geo and runs
    block.pro's dynamic resolution with the given numbers (name -> value),
    its files named run_*.txt. Returns the wall time [s] and GetDP's log."""
    for name in (geo + ".geo", "block.pro"):
        with open(os.path.join(HERE, name)) as src, open(os.path.join(outdir, name), "w") as dst:
            dst.write(src.read())
    subprocess.run(["gmsh", "-3", geo + ".geo", "-format", "msh2", "-o", geo + ".msh"],
                   cwd=outdir, check=True, stdout=subprocess.DEVNULL)
    for tail in ("_p.txt", "_m.txt", "_v.txt"):
        if os.path.exists(os.path.join(outdir, "run" + tail)):
            os.remove(os.path.join(outdir, "run" + tail))
    args = ["getdp", "block.pro", "-msh", geo + ".msh", "-solve", "dyn", "-setstring", "out", "run"]
    for name, value in numbers.items():
        args += ["-setnumber", name, repr(value) if isinstance(value, float) else str(value)]
    t0 = time.time()
    with open(os.path.join(outdir, "getdp.log"), "w") as log:
        subprocess.run(args + ["-v", "3"], cwd=outdir, check=True, stdout=log, stderr=log)
    wall = time.time() - t0
    with open(os.path.join(outdir, "getdp.log")) as f:
        return wall, f.read()


def run(outdir, bm, mesh, ns, half=False, nqc=34, nqa=34):
    os.makedirs(outdir, exist_ok=True)
    result = os.path.join(outdir, "peer.json")
    if os.path.exists(result):
        with open(result) as f:
            return json.load(f)
    h = MESHES[mesh]
    with open(os.path.join(outdir, "layers.geo"), "w") as f:
        f.write(grading.layers_geo(A, B, C, R, *h))
    wall, text = solve(outdir, "block", {"Bm": bm, "ns": ns, "freq": FREQ,
                                         "ncyc": 0.5 if half else 1, "nqc": nqc, "nqa": nqa})
    sign = loss.field_sign(os.path.join(outdir, "block.pro"))
    q, qm, covered = loss.cycle_loss(os.path.join(outdir, "run"), sign * bm, FREQ,
                                     0.75 if half else 1.25)
    cells_block, cells_all = grading.cells(A, B, C, R, *h)
    vcap = max(v for _, v in loss.read(os.path.join(outdir, "run_v.txt")))
    out = {"Bm": bm, "mesh": mesh, "ns": ns, "half": half, "nqc": nqc, "nqa": nqa, "Q": q, "Qloop": qm, "covered": covered,
           "hex_block": cells_block, "hex_all": cells_all, "wall": wall,
           "not_converged_steps": text.count("did NOT converge"),
           "volume_above_cap": vcap}
    with open(result, "w") as f:
        json.dump(out, f, indent=1)
    return out


if __name__ == "__main__":
    half = len(sys.argv) > 5 and sys.argv[5] == "1"
    nqc = int(sys.argv[6]) if len(sys.argv) > 6 else 34
    nqa = int(sys.argv[7]) if len(sys.argv) > 7 else 34
    print(json.dumps(run(sys.argv[1], float(sys.argv[2]), sys.argv[3], int(sys.argv[4]),
                         half, nqc, nqa)))
