#!/usr/bin/python3
"""Run sc3d on every validation case, at the converged settings and at the
template's, and store the loss per cycle of each run.

    validation/sc3d_runs.py SC3D [--work DIR] [--out FILE] [--jobs 2] [--threads 4]
                            [--only SUBSTRING] [--settings converged,default]

A run whose summary already exists in the work directory is not repeated
(delete the directory to run everything again). The results file maps
"<case>/<settings>" to the figures read from data/summary.txt.
"""
import argparse
import json
import os
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor, as_completed

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cases as C  # noqa: E402

# Settings per geometry: cells across (x) and along the field or the current
# (y) and through (z), steps per period, tolerance of the step of T (0: the
# chosen tolerance, TOML "auto"). "default" are the settings of the templates
# with only the physical entries changed (periodic-tape for the strip, block
# for the bar, cylinder for the disk); "converged" a refined run.
SETTINGS = {
    # The strips: the periodic-tape template's grid (101 cells graded toward
    # the edges, 2 along, full matrices) and steps.
    # Refined: twice the cells across, graded alike (a uniform grid of 121
    # held the front of 0.1 of the amplitude inside its edge cell and gave
    # no loss), and 80 steps.
    "strip-current": {"default": dict(nx=101, ny=2, nz=1, ns=60, tolJ=0, mesh=3, matrix_mode=1),
                      "converged": dict(nx=201, ny=2, nz=1, ns=80, tolJ=0, mesh=3, matrix_mode=1)},
    "strip-field": {"default": dict(nx=101, ny=2, nz=1, ns=60, tolJ=0, mesh=3, matrix_mode=1),
                    "converged": dict(nx=201, ny=2, nz=1, ns=80, tolJ=0, mesh=3, matrix_mode=1)},
    # The bar: a piece one cell long of the endless bar (shape 5), the field
    # along its axis y; the block template's 1 mm cells across.
    "bar": {"default": dict(nx=12, ny=1, nz=12, ns=32, tolJ=0),
            "converged": dict(nx=24, ny=1, nz=24, ns=80, tolJ=1e-5)},
    "disk": {"default": dict(nx=15, ny=15, nz=1, ns=32, tolJ=0),
             "converged": dict(nx=45, ny=45, nz=1, ns=80, tolJ=1e-5)},
}



def toml_case(geometry, n, h, s):
    """The named-key configuration of one run."""
    common = dict(rel=1, N=n, Ec=C.EC, f=C.FREQ, ns=s["ns"], step=s["ns"] * 5 // 4,
                  tolJ=s["tolJ"], symm=1, nscx=0, nscy=0, nscz=0,
                  ncxs=s["nx"], ncy=s["ny"], ncz=s["nz"])
    for key in ("mesh", "matrix_mode"):
        if key in s:
            common[key] = s[key]
    if geometry in ("strip-current", "strip-field"):
        # A piece one width long of the endless tape (open at y = 0 and Ly).
        g = dict(shape=5, Lx=C.TAPE_W, Ly=C.TAPE_W, Lz=C.TAPE_D, Jc=C.TAPE_JC)
        if geometry == "strip-current":
            g.update(Bamax=0.0, Ismax=h * C.TAPE_IC)
        else:
            g.update(Bamax=h * C.TAPE_BD, Ismax=0.0)
    elif geometry == "bar":
        g = dict(shape=5, Lx=2 * C.BAR_A, Ly=s["ny"] * 2 * C.BAR_A / s["nx"], Lz=2 * C.BAR_A,
                 Jc=C.BAR_JC, Bamax=h * C.BAR_BP, thetaBa=90.0, phiBa=90.0)
    elif geometry == "disk":
        # A cylinder one cell high cut from the square film; the cells
        # outside the radius are resistive (rho = 1e-4 Ohm m) and carry
        # a negligible current.
        g = dict(shape=2, Lx=2 * C.DISK_R, Ly=2 * C.DISK_R, Lz=C.DISK_D, Jc=C.DISK_JC,
                 Bamax=h * C.DISK_BD, Jol=1.0, Nl=1)
    else:
        raise ValueError(geometry)
    common.update(g)
    lines = []
    if common["tolJ"] == 0:
        common["tolJ"] = "auto"
    for k, v in common.items():
        if isinstance(v, str):
            lines.append(f'{k} = "{v}"')
        else:
            lines.append(f"{k} = {v!r}" if not isinstance(v, float) else f"{k} = {v:.10g}")
    return "\n".join(lines) + "\n"


def read_summary(path):
    out = {}
    with open(path) as f:
        for line in f:
            if ":" in line:
                k, v = line.split(":", 1)
                out[k.strip()] = v.strip()
    return out


def figures(geometry, summ):
    unit = "J" if geometry == "disk" else "J/m"
    def num(key):
        return float(summ[f"{key} [{unit}]"])
    return dict(Qi=num("loss inductive Qi"), Qt=num("loss total Qt"),
                Qm=num("loss magnetisation loop Qm"), Qv=num("work of the current supply Qv"),
                wall=float(summ["wall time [s]"]), status=summ.get("status"),
                err=float(summ["estimated relative error of Qi"])
                if "estimated relative error of Qi" in summ else None)


def run_dir(sc3d, d, geometry, n, h, s, threads):
    """The summary figures of one run in directory d (run when missing)."""
    summ = os.path.join(d, "data", "summary.txt")
    if os.path.exists(summ) and read_summary(summ).get("status") == "finished":
        return figures(geometry, read_summary(summ))
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, "input.toml"), "w") as f:
        f.write(toml_case(geometry, n, h, s))
    # Waiting threads sleep: on a loaded machine, spinning ones wait for
    # descheduled ones, and a 1 s run took over 10 minutes.
    env = dict(os.environ, OMP_WAIT_POLICY="PASSIVE")
    if not os.path.exists(sc3d):
        return None
    p = subprocess.run([sc3d, "--quiet", "--threads", str(threads), "--no-text-fields=all",
                        "input.toml"], cwd=d, capture_output=True, text=True, env=env)
    if p.returncode != 0:
        print(f"{d}: sc3d failed ({p.returncode}): {p.stderr.strip()}", file=sys.stderr)
        return None
    return figures(geometry, read_summary(summ))


def run_one(sc3d, work, geometry, n, h, which, threads):
    d = os.path.join(work, C.case_key(geometry, n, h), which)
    s = SETTINGS[geometry][which]
    t0 = time.time()
    r = run_dir(sc3d, d, geometry, n, h, s, threads)
    if r is None:
        return None
    print(f"{C.case_key(geometry, n, h)}/{which}: Qi = {r['Qi']:.6g} {C.UNITS[geometry]}"
          f" ({time.time() - t0:.0f} s)", flush=True)
    return r


def version_tag(sc3d):
    """The executable's version as a folder name: sc3d-0.1.0-commit-abc1234."""
    if not os.path.exists(sc3d):
        return "sc3d"
    version = subprocess.run([sc3d, "--version"], capture_output=True, text=True).stdout
    return "".join(ch for ch in "-".join(version.split()) if ch.isalnum() or ch in ".-") or "sc3d"


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("sc3d")
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument("--work", default=None,
                    help="run directory (default: validation/work/<sc3d --version, spaces as ->)")
    ap.add_argument("--out", default=os.path.join(here, "results", "sc3d.json"))
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--threads", type=int, default=4)
    ap.add_argument("--only", default="")
    ap.add_argument("--settings", default="default,converged")
    a = ap.parse_args()
    sc3d = os.path.abspath(a.sc3d)
    if a.work is None:
        a.work = os.path.join(here, "work", version_tag(sc3d))
    # Every default run first; then the refined ones, n = 25 before n = 100.
    order = {w: i for i, w in enumerate(a.settings.split(","))}
    jobs = sorted([(g, n, h, w) for (g, n, h) in C.all_cases() for w in order
                   if a.only in C.case_key(g, n, h) and w in SETTINGS[g]],
                  key=lambda j: (order[j[3]], j[1], C.AMPLITUDES[j[0]].index(j[2]) % 2))
    results = {}
    if os.path.exists(a.out):
        with open(a.out) as f:
            results = json.load(f)
    os.makedirs(os.path.dirname(a.out), exist_ok=True)
    with ThreadPoolExecutor(a.jobs) as ex:
        futs = {ex.submit(run_one, sc3d, a.work, g, n, h, w, a.threads): (g, n, h, w)
                for (g, n, h, w) in jobs}
        for fu in as_completed(futs):
            g, n, h, w = futs[fu]
            r = fu.result()
            if r is not None:
                results[f"{C.case_key(g, n, h)}/{w}"] = r
                with open(a.out, "w") as f:
                    json.dump(results, f, indent=1, sort_keys=True)


if __name__ == "__main__":
    main()
