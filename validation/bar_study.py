#!/usr/bin/python3
"""The long bar in sc3d: the piece's length and the cells across, at a low
and a high field, against the 2D reference.

    validation/bar_study.py SC3D [--jobs 1] [--threads 4]

sc3d models the endless bar as a periodic piece (`shape` 5) of ny cells
along the axis. Prints the inductive (Qi), E.J (Qt) and magnetisation-loop
(Qm) losses per metre, each over the reference's (n = 25), as a Markdown
table, and stores them in validation/results/bar_study.json.
"""
import argparse
import json
import os
import sys
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cases as C  # noqa: E402
import references as R  # noqa: E402
import sc3d_runs as S  # noqa: E402

N = 25
# (cells across, cells along the axis, steps per cycle, tolJ; 0: the chosen
# tolerance): the piece's length, then the cells across, the time step and
# the tolerance.
GRIDS = [(12, 1, 32, 0), (12, 3, 32, 0), (12, 6, 32, 0), (18, 1, 32, 0), (24, 1, 32, 0),
         (36, 1, 32, 0), (24, 1, 80, 1e-5), (36, 1, 80, 1e-5)]
AMPLITUDES = (0.3, 1.0)
# Long blocks along z (shape 0, the field along z): cells across, cells of
# 2 mm along the shorter block (the longer has twice as many), steps, tolJ.
BLOCKS = [(12, 12, 20, 1e-3), (12, 12, 40, 1e-4), (12, 12, 80, 1e-5), (18, 12, 40, 1e-4),
          (24, 12, 40, 1e-4), (18, 12, 80, 1e-5)]
DZ = 2e-3


def block_toml(h, nx, nz, ns, tol):
    return "\n".join([
        "shape = 0", f"Lx = {2 * C.BAR_A!r}", f"Ly = {2 * C.BAR_A!r}", f"Lz = {nz * DZ!r}",
        f"ncxs = {nx}", f"ncy = {nx}", f"ncz = {nz}", "rel = 1", f"Jc = {C.BAR_JC!r}",
        f"N = {N}", f"Ec = {C.EC!r}", f"Bamax = {h * C.BAR_BP!r}", f"f = {C.FREQ!r}",
        f"ns = {ns}", f"step = {ns * 5 // 4}", f"tolJ = {tol!r}", "symm = 1",
        "nscx = 0", "nscy = 0", "nscz = 0"]) + "\n"


def run_block(sc3d, d, text, threads):
    """Qi, Qt, Qm [J] of one block run in directory d."""
    import subprocess
    summ = os.path.join(d, "data", "summary.txt")
    if not (os.path.exists(summ) and S.read_summary(summ).get("status") == "finished"):
        if not os.path.exists(sc3d):
            return None
        os.makedirs(d, exist_ok=True)
        with open(os.path.join(d, "input.toml"), "w") as f:
            f.write(text)
        env = dict(os.environ, OMP_WAIT_POLICY="PASSIVE")
        p = subprocess.run([sc3d, "--quiet", "--threads", str(threads), "--no-text-fields=all",
                            "input.toml"], cwd=d, capture_output=True, text=True, env=env)
        if p.returncode != 0:
            print(f"{d}: sc3d failed: {p.stderr.strip()}", file=sys.stderr)
            return None
    r = S.read_summary(summ)
    return {k: float(r[f"{name} [J]"]) for k, name in
            (("Qi", "loss inductive Qi"), ("Qt", "loss total Qt"),
             ("Qm", "loss magnetisation loop Qm"))}


def reference(ref, h):
    """The reference loss, or while it is being computed its finest grid's."""
    case = ref[C.case_key("bar", N, h)]
    return case.get("Q") or max(case["rows"], key=lambda r: r["cells"])["Q"]


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("sc3d")
    ap.add_argument("--jobs", type=int, default=1)
    ap.add_argument("--threads", type=int, default=4)
    ap.add_argument("--cached", action="store_true", help="only the runs already finished")
    ap.add_argument("--blocks", action="store_true",
                    help="also run the long blocks (slow); without it their rows are kept")
    a = ap.parse_args()
    if a.cached:  # a run that is not there fails at once, and its row is left out
        sc3d_path = "/nonexistent/sc3d"
    else:
        sc3d_path = a.sc3d
    here = os.path.dirname(os.path.abspath(__file__))
    sc3d = os.path.abspath(sc3d_path)
    work = os.path.join(here, "work", "bar-study", S.version_tag(sc3d))
    jobs = [(h, g) for h in AMPLITUDES for g in GRIDS]

    def one(job):
        h, (nx, ny, ns, tol) = job
        s = dict(nx=nx, ny=ny, nz=nx, ns=ns, tolJ=tol)
        d = os.path.join(work, f"h{h:g}_{nx}x{ny}_ns{ns}_tol{tol:g}")
        return S.run_dir(sc3d, d, "bar", N, h, s, a.threads)

    with ThreadPoolExecutor(a.jobs) as ex:
        res = list(ex.map(one, jobs))
    ref = R.load_all(os.path.join(here, "results"))
    rows = []
    print("| B/Bp | cells across | cells along | steps | tolJ | Qi / ref | Qt / ref | Qm / ref |")
    print("|---|---|---|---|---|---|---|---|")
    for (h, (nx, ny, ns, tol)), r in zip(jobs, res):
        if r is None:
            continue
        q = reference(ref, h)
        rows.append(dict(h=h, nx=nx, ny=ny, ns=ns, tolJ=tol, ref=q, **r))
        print(f"| {h:g} | {nx} | {ny} | {ns} | {tol:g} | {r['Qi'] / q:.3f} | {r['Qt'] / q:.3f} | "
              f"{r['Qm'] / q:.3f} |", flush=True)
    study = os.path.join(here, "results", "bar_study.json")
    if not a.blocks:
        if os.path.exists(study):
            with open(study) as f:
                rows += [r for r in json.load(f) if r.get("block")]
        with open(study, "w") as f:
            json.dump(rows, f, indent=1)
        return
    print()
    print("| B/Bp | cells across | cells along (short, long) | steps | tolJ "
          "| Qi / ref | Qt / ref | Qm / ref |")
    print("|---|---|---|---|---|---|---|---|")
    for h in AMPLITUDES:
        q = reference(ref, h)
        for nx, nz, ns, tol in BLOCKS:
            base = os.path.join(work, f"block_h{h:g}_{nx}x{nz}_ns{ns}_tol{tol:g}")
            with ThreadPoolExecutor(a.jobs) as ex:
                r1, r2 = ex.map(lambda m: run_block(sc3d, f"{base}_{m}", block_toml(
                    h, nx, m * nz, ns, tol), a.threads), (1, 2))
            if r1 is None or r2 is None:
                continue
            per_m = {k: (r2[k] - r1[k]) / (nz * DZ) for k in r1}
            rows.append(dict(h=h, nx=nx, nz=nz, ns=ns, tolJ=tol, ref=q, block=True, **per_m))
            print(f"| {h:g} | {nx} | {nz}, {2 * nz} | {ns} | {tol:g} | {per_m['Qi'] / q:.3f} | "
                  f"{per_m['Qt'] / q:.3f} | {per_m['Qm'] / q:.3f} |", flush=True)
    with open(os.path.join(here, "results", "bar_study.json"), "w") as f:
        json.dump(rows, f, indent=1)


if __name__ == "__main__":
    main()
