"""Runs sc3d on the peer's block and prints its loss per cycle.

usage: sc3d_case.py SC3D OUTDIR BM_T NCX NCY NCZ NS TOLJ [SYMM]

The block is 10 x 6 x 4 mm, Jc = 1e7 A/m2, n = 25, Ec = 1e-4 V/m, in a sine
field along z (the 4 mm axis) at 50 Hz; the run covers a quarter period and
one period (step = 5 ns / 4), whose loss sc3d reports over (T/4, 5T/4].
Prints: Qi Qt wall-seconds.
"""
import json
import os
import subprocess
import sys
import time


def config(bm, ncx, ncy, ncz, ns, tolj, symm):
    return f"""shape = 0
Lx = "10 mm"
Ly = "6 mm"
Lz = "4 mm"
ncxs = {ncx}
ncy = {ncy}
ncz = {ncz}
rel = 1
Jc = "1e7 A/m2"
N = 25
Ec = "1e-4 V/m"
Bamax = {bm!r}
f = "50 Hz"
ns = {ns}
step = {5 * ns // 4}
tolJ = {tolj!r}
symm = {symm}
nscx = 0
nscy = 0
nscz = 0
threads = 2
"""


def run(sc3d, outdir, bm, ncx, ncy, ncz, ns, tolj, symm=2):
    os.makedirs(outdir, exist_ok=True)
    summary = os.path.join(outdir, "data", "summary.json")
    if os.path.exists(summary):
        with open(summary) as f:
            s = json.load(f)
        if s.get("status") == "finished":
            return s
    with open(os.path.join(outdir, "input.toml"), "w") as f:
        f.write(config(bm, ncx, ncy, ncz, ns, tolj, symm))
    t0 = time.time()
    subprocess.run([os.path.abspath(sc3d), "--quiet", "--no-text-fields=all",
                    "--save-every", "100000", "input.toml"],
                   cwd=outdir, check=True, stdout=subprocess.DEVNULL,
                   stderr=open(os.path.join(outdir, "stderr.txt"), "w"))
    with open(summary) as f:
        s = json.load(f)
    s["wall_python"] = time.time() - t0
    return s


if __name__ == "__main__":
    a = sys.argv
    symm = int(a[9]) if len(a) > 9 else 2
    s = run(a[1], a[2], float(a[3]), int(a[4]), int(a[5]), int(a[6]), int(a[7]),
            float(a[8]), symm)
    print(json.dumps({k: v for k, v in s.items() if "Q" in k or "wall" in k}))
