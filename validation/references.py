#!/usr/bin/python3
"""The reference losses of every validation case, with their convergence in
space and time.

    validation/references.py [GEOMETRY ...] [--workers K]

For each case the loss per cycle (window T/4 to 5T/4 from the virgin state)
is computed on three grids, each twice as fine as the one before, at one
tolerance of the time integrator, and on the middle grid at a ten times
tighter tolerance (summarise). Rows already in validation/results/ are not computed again.
"""
import argparse
import json
import math
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bar as B  # noqa: E402
import cases as C  # noqa: E402
import closed_forms as cf  # noqa: E402
import sheet  # noqa: E402

# Three grids, each twice as fine as the one before, at one tolerance of
# the integrator, and the middle grid again at a tolerance ten times tighter.
# Cells across the width (strip), the radius (disk) or the half side (bar).
PLAN = {
    "strip-current": ((200, 400, 800), 1e-6, 1e-7),
    "strip-field": ((200, 400, 800), 1e-6, 1e-7),
    "disk": ((100, 200, 400), 1e-6, 1e-7),
    "bar": ((16, 32, 64), 1e-5, 1e-6),
}


def plan_rows(geometry):
    grids, rtol, tight = PLAN[geometry]
    return [(c, rtol) for c in grids] + [(grids[1], tight)]


def critical_state(geometry, h):
    """The n -> infinity loss of the case (J/m or J)."""
    if geometry == "strip-current":
        return cf.norris(h, C.TAPE_IC)
    if geometry == "strip-field":
        return cf.brandt(h, C.TAPE_IC)
    if geometry == "bar":
        return cf.bar(h * C.BAR_BP, C.BAR_A, C.BAR_JC)
    return cf.disk(h * C.DISK_BD, C.DISK_R, C.DISK_D, C.DISK_JC)


def solve(geometry, n, h, cells, rtol):
    """(Q over T/4..5T/4, Q over the next cycle, evaluations) of one run."""
    q0 = critical_state(geometry, h)
    if geometry == "strip-current":
        f = sheet.strip(cells, n, C.TAPE_W, C.TAPE_D, C.TAPE_JC, Im=h * C.TAPE_IC)
        return sheet.cycle_losses(*f, rtol, q0)
    if geometry == "strip-field":
        f = sheet.strip(cells, n, C.TAPE_W, C.TAPE_D, C.TAPE_JC, Bm=h * C.TAPE_BD)
        return sheet.cycle_losses(*f, rtol, q0)
    if geometry == "disk":
        f = sheet.disk(cells, n, C.DISK_R, C.DISK_D, C.DISK_JC, h * C.DISK_BD)
        return sheet.cycle_losses(*f, rtol, q0)
    b = B.Bar(cells, n, C.BAR_A, C.BAR_JC, h * C.BAR_BP)
    return B.cycle_losses(b, rtol, q0)


def summarise(geometry, rows):
    """The reference value and its estimated relative error, or None.

    From the three finest grids at the plan's tolerance (each twice as fine
    as the one before) and a run at the tighter tolerance on one of them
    (the middle one where it was computed): the value is the finest grid's,
    moved by the change that the tighter tolerance made; the grid error left in it is the
    Richardson tail of the last refinement, d / (2^p - 1), with the order p
    observed on the three grids."""
    _, rtol, tight = PLAN[geometry]
    Q = {(r["cells"], r["rtol"]): r for r in rows}
    grids = sorted(c for (c, t) in Q if t == rtol)
    while len(grids) >= 3 and grids[-2] * 2 != grids[-1]:
        grids.pop()
    grids = grids[-3:]
    if len(grids) < 3 or grids[0] * 4 != grids[2]:
        return None
    q = [Q[(c, rtol)]["Q"] for c in grids]
    d1, d2 = q[2] - q[1], q[1] - q[0]
    # The order observed, held to 1..2 (2 is the scheme's, seen on every
    # smooth case); 1 when the changes alternate in sign (not yet asymptotic).
    p = min(2.0, max(1.0, math.log2(abs(d2 / d1)))) if d1 * d2 > 0 and abs(d2) > abs(d1) else 1.0
    space = abs(d1) / (2 ** p - 1)
    timing = [Q[(c, tight)]["Q"] - Q[(c, rtol)]["Q"] for c in (grids[1], grids[0], grids[2])
              if (c, tight) in Q]
    if not timing:
        return None
    value = q[2] + timing[0]
    nxt = Q[(grids[2], rtol)]["Q2"] - q[2]
    return dict(Q=value, err=(space + abs(timing[0])) / abs(value), order=p, grids=grids,
                space=space / abs(value), time=abs(timing[0]) / abs(value),
                next_cycle=nxt / abs(value), extrapolated=q[2] + d1 / (2 ** p - 1) + timing[0])


def run_case(g, n, h, out):
    """Compute the missing rows of one case into the file out."""
    data = json.load(open(out)) if os.path.exists(out) else {}
    key = C.case_key(g, n, h)
    case = data.setdefault(key, {"rows": [], "Qc": critical_state(g, h)})
    done = {(r["cells"], r["rtol"]) for r in case["rows"]}
    for cells, rtol in plan_rows(g):
        if (cells, rtol) in done:
            continue
        t0 = time.time()
        Q, Q2, nfev = solve(g, n, h, cells, rtol)
        case["rows"].append(dict(cells=cells, rtol=rtol, Q=Q, Q2=Q2, nfev=nfev,
                                 method="Radau" if g != "bar" else "BDF/T400",
                                 seconds=time.time() - t0))
        print(f"{key}: {cells} cells, rtol {rtol:g}: Q = {Q:.7g} "
              f"({time.time() - t0:.0f} s)", flush=True)
        with open(out, "w") as f:
            json.dump(data, f, indent=1, sort_keys=True)
    case["rows"].sort(key=lambda r: (r["cells"], -r["rtol"]))
    with open(out, "w") as f:
        json.dump(data, f, indent=1, sort_keys=True)


def load_all(results):
    """Every case of the result files, its rows merged from all of them,
    with its summary (the keys of summarise) when it has the rows for one."""
    ref = {}
    for fn in sorted(os.listdir(results)):
        if fn.startswith("reference-") and fn.endswith(".json"):
            with open(os.path.join(results, fn)) as f:
                for k, v in json.load(f).items():
                    case = ref.setdefault(k, {"rows": [], "Qc": v["Qc"]})
                    have = {(r["cells"], r["rtol"]) for r in case["rows"]}
                    case["rows"] += [r for r in v["rows"] if (r["cells"], r["rtol"]) not in have]
    for k, case in ref.items():
        case["rows"].sort(key=lambda r: (r["cells"], -r["rtol"]))
        summ = summarise(k.split("_")[0], case["rows"])
        if summ:
            case.update(summ)
    return ref


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("geometry", nargs="*", default=list(PLAN))
    ap.add_argument("--workers", type=int, default=1,
                    help="cases computed at once (one core each)")
    a = ap.parse_args()
    here = os.path.dirname(os.path.abspath(__file__))
    results = os.path.join(here, "results")
    os.makedirs(results, exist_ok=True)
    known = load_all(results)
    todo = [(g, n, h) for g in a.geometry for n in C.NS for h in C.AMPLITUDES[g]
            if "Q" not in known.get(C.case_key(g, n, h), {})]
    # One file per case: the workers never write the same file.
    jobs = []
    for g, n, h in todo:
        out = os.path.join(results, f"reference-{C.case_key(g, n, h)}.json")
        if not os.path.exists(out):
            partial = known.get(C.case_key(g, n, h))
            with open(out, "w") as f:
                json.dump({C.case_key(g, n, h): partial} if partial else {}, f)
        jobs.append((g, n, h, out))
    if a.workers == 1:
        for j in jobs:
            run_case(*j)
    else:
        from concurrent.futures import ProcessPoolExecutor
        with ProcessPoolExecutor(a.workers) as ex:
            for fu in [ex.submit(run_case, *j) for j in jobs]:
                fu.result()

if __name__ == "__main__":
    main()
