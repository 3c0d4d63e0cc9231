#!/usr/bin/python3
"""Write docs/validation.md and docs/plots/validation.png from the results
of references.py and sc3d_runs.py (validation/results/)."""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cases as C  # noqa: E402
import references as R  # noqa: E402
import sc3d_runs as S  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

TITLES = {
    "strip-current": "Strip with a transport current (amplitude / Ic)",
    "strip-field": "Strip in a perpendicular field (amplitude / Bd, Bd = mu0 Jc d / pi = 10 mT)",
    "bar": "Long square bar in a parallel field (amplitude / Bp, Bp = mu0 Jc a = 75.4 mT)",
    "disk": "Thin disk in an axial field (amplitude / Bd, Bd = mu0 Jc d / 2 = 15.7 mT)",
}
CELLS = {"strip-current": "cells across the width", "strip-field": "cells across the width",
         "bar": "cells along the half side", "disk": "cells along the radius"}
CRITICAL = {"strip-current": "Norris", "strip-field": "Brandt-Indenbom",
            "bar": "Bean", "disk": "Clem-Sanchez"}


def load():
    ref = R.load_all(os.path.join(HERE, "results"))
    sc = {}
    fn = os.path.join(HERE, "results", "sc3d.json")
    if os.path.exists(fn):
        with open(fn) as f:
            sc = json.load(f)
    return ref, sc


def ref_value(case):
    """(loss, mark): the converged reference, or while its grids are still
    being computed the finest grid's loss, marked *."""
    if not case:
        return None, ""
    if "Q" in case:
        return case["Q"], ""
    if case.get("rows"):
        return max(case["rows"], key=lambda r: (r["cells"], -r["rtol"]))["Q"], "*"
    return None, ""


def fmt(x):
    return f"{x:.5g}"


def convergence_table(g, ref):
    grids, rtol, tight = R.PLAN[g]
    head = ["grid 1", "grid 2", "grid 3", "tight"]
    out = [f"| n | amplitude | " + " | ".join(head) +
           " | order | error est. | next cycle | reference | / " + CRITICAL[g] + " |",
           "|---" * (len(head) + 7) + "|"]
    for n in C.NS:
        for h in C.AMPLITUDES[g]:
            case = ref.get(C.case_key(g, n, h))
            if not case or "Q" not in case:
                out.append(f"| {n} | {h:g} | " + " | ".join(["—"] * (len(head) + 5)) + " |")
                continue
            rows = {(r["cells"], r["rtol"]): r["Q"] for r in case["rows"]}
            gr = case["grids"]
            vals = [f"{c}: {fmt(rows[(c, rtol)])}" for c in gr]
            tc = [c for c in (gr[1], gr[0], gr[2]) if (c, tight) in rows]
            vals.append(f"{tc[0]}: {fmt(rows[(tc[0], tight)])}" if tc else "—")
            out.append(f"| {n} | {h:g} | " + " | ".join(vals) +
                       f" | {case['order']:.1f} | {100 * case['err']:.3f} % | "
                       f"{100 * case['next_cycle']:+.3f} % | {fmt(case['Q'])} | "
                       f"{case['Q'] / case['Qc']:.4f} |")
    return "\n".join(out)


def bar_study():
    fn = os.path.join(HERE, "results", "bar_study.json")
    if not os.path.exists(fn):
        return []
    with open(fn) as f:
        return json.load(f)


def block_rows(ref, study):
    """The bar rows of the long block (shape 0, loss per metre from two
    lengths): default = 12 cells across, 20 steps, tolJ 1e-3; refined = the
    finest block of the study."""
    out = []
    for h in sorted({r["h"] for r in study if r.get("block")}):
        rows = [r for r in study if r.get("block") and r["h"] == h]
        q, mark = ref_value(ref.get(C.case_key("bar", 25, h)))
        d = [r for r in rows if (r["nx"], r["ns"], r["tolJ"]) == (12, 20, 1e-3)]
        fine = max(rows, key=lambda r: (r["nx"], r["ns"], -r["tolJ"]))
        cells = ["bar, long block", "25", f"{h:g}", fmt(q) + " J/m" + mark if q else "—"]
        for r in (fine, d[0] if d else None):
            cells += ["—", "—"] if r is None else [fmt(r["Qi"]), f"{r['Qi'] / q:.3f}" if q else "—"]
        out.append("| " + " | ".join(cells + ["—", "—"]) + " |")
    return out


def study_tables(ref, study):
    out = ["Periodic piece (`shape` 5, field along its axis y), n = 25:", "",
           "| B/Bp | cells across | cells along | steps | tolJ | Qi / ref | Qt / ref | Qm / ref |",
           "|---|---|---|---|---|---|---|---|"]
    for r in study:
        if not r.get("block"):
            tol = "auto" if r["tolJ"] == 0 else f"{r['tolJ']:g}"
            out.append(f"| {r['h']:g} | {r['nx']} | {r['ny']} | {r['ns']} | {tol} | "
                       f"{r['Qi'] / r['ref']:.3f} | {r['Qt'] / r['ref']:.3f} | "
                       f"{r['Qm'] / r['ref']:.3f} |")
    out += ["", "Long block along z (`shape` 0, field along z), 12 mm square, the loss per "
            "metre from blocks of 24 and 48 mm (cells of 2 mm along z), n = 25:", "",
            "| B/Bp | cells across | steps | tolJ | Qi / ref | Qt / ref | Qm / ref |",
            "|---|---|---|---|---|---|---|"]
    for r in study:
        if r.get("block"):
            out.append(f"| {r['h']:g} | {r['nx']} | {r['ns']} | {r['tolJ']:g} | "
                       f"{r['Qi'] / r['ref']:.3f} | {r['Qt'] / r['ref']:.3f} | "
                       f"{r['Qm'] / r['ref']:.3f} |")
    return "\n".join(out)


def estimate_cells(r, q):
    """The default run's estimated relative error (the summary's) and
    whether it covers the deviation from the reference."""
    if r is None or r.get("err") is None or not q:
        return ["—", "—"]
    dev = abs(r["Qi"] / q - 1)
    return [f"{100 * r['err']:.2f} %", "yes" if dev <= r["err"] else "**no**"]


def comparison_table(ref, sc):
    out = ["| sample | n | amplitude | reference | sc3d refined | ratio | sc3d default | ratio "
           "| estimate | covered |",
           "|---|---|---|---|---|---|---|---|---|---|"]
    for g in C.AMPLITUDES:
        for n in C.NS:
            for h in C.AMPLITUDES[g]:
                key = C.case_key(g, n, h)
                q, mark = ref_value(ref.get(key))
                cells = [g, str(n), f"{h:g}", fmt(q) + " " + C.UNITS[g] + mark if q else "—"]
                for w in ("converged", "default"):
                    r = sc.get(f"{key}/{w}")
                    if r is None:
                        cells += ["—", "—"]
                    else:
                        cells += [fmt(r["Qi"]), f"{r['Qi'] / q:.3f}" if q else "—"]
                cells += estimate_cells(sc.get(f"{key}/default"), q)
                out.append("| " + " | ".join(cells) + " |")
        if g == "bar":
            out += block_rows(ref, bar_study())
    return "\n".join(out)


def settings_table():
    out = ["| sample | settings | cells (x × y × z) | steps per cycle | tolJ |", "|---|---|---|---|---|"]
    for g, ss in S.SETTINGS.items():
        for w in ("default", "converged"):
            if w not in ss:
                continue
            s = ss[w]
            name = "refined" if w == "converged" else "default"
            tol = "auto" if s["tolJ"] == 0 else f"{s['tolJ']:g}"
            graded = ", graded toward the edges" if s.get("mesh") == 3 else ""
            out.append(f"| {g} | {name} | {s['nx']} × {s['ny']} × {s['nz']}{graded} | {s['ns']} | "
                       f"{tol} |")
    return "\n".join(out)


def plot(ref, sc, path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    fig, axes = plt.subplots(2, 2, figsize=(10, 7.5))
    for ax, g in zip(axes.ravel(), C.AMPLITUDES):
        for n, mk in zip(C.NS, ("o", "s")):
            for w, col in (("converged", "C0"), ("default", "C3")):
                xs, ys = [], []
                for h in C.AMPLITUDES[g]:
                    key = C.case_key(g, n, h)
                    q = ref_value(ref.get(key))[0]
                    r = sc.get(f"{key}/{w}")
                    if q and r and r["Qi"] > 0:
                        xs.append(h)
                        ys.append(r["Qi"] / q)
                label = f"{'refined' if w == 'converged' else 'default'}, n = {n}"
                ax.plot(xs, ys, mk + "-", color=col, mfc="none" if n == 100 else col, label=label)
        ax.axhspan(0.99, 1.01, color="0.85")
        ax.axhspan(0.98, 1.02, color="0.93", zorder=-1)
        ax.axhline(1, color="k", lw=0.5)
        ax.set_xscale("log")
        ax.set_title(TITLES[g].split(" (")[0], fontsize=10)
        ax.set_xlabel("amplitude (" + TITLES[g].split("(amplitude / ")[1].split(",")[0].rstrip(")") + ")")
        ax.set_ylabel("sc3d Qi / reference")
        top = max([2.0] + [1.1 * max(l.get_ydata()) for l in ax.lines if len(l.get_ydata())])
        ax.set_ylim(0, min(top, 6.0))
    axes[0, 0].legend(fontsize=8)
    fig.tight_layout()
    fig.savefig(path, dpi=110)


def main():
    ref, sc = load()
    os.makedirs(os.path.join(ROOT, "docs", "plots"), exist_ok=True)
    plot(ref, sc, os.path.join(ROOT, "docs", "plots", "validation.png"))
    parts = [open(os.path.join(HERE, "validation_head.md")).read().rstrip(), "",
             "## sc3d against the references", "",
             "Loss per cycle from the inductive field (Qi; per metre for the strip and the bar, "
             "per disk), over T/4 to 5T/4, divided by the reference. A reference marked * is "
             "the finest grid computed so far of a case whose convergence table is not "
             "complete (see the tables below).", "",
             comparison_table(ref, sc), "",
             "![sc3d against the references](plots/validation.png)", "",
             "The sc3d settings (the bar rows: the periodic piece; the long-block rows: "
             "see the bar study below):", "", settings_table(), "",
             open(os.path.join(HERE, "validation_findings.md")).read().rstrip(), "",
             "### The bar study", "", study_tables(ref, bar_study()), "",
             "## Convergence of the references", "",
             "Loss per cycle on three grids, each twice as fine as the one before, at one "
             "tolerance of the time integrator, and on one of them (the middle one where it was "
             "computed) at a ten times tighter tolerance; the observed order of the grid convergence, the estimated "
             "error of the reference value (Richardson tail of the last refinement plus the "
             "change with the tolerance), the change of the loss in the next cycle (the "
             "transient), the reference value, and its ratio to the critical-state closed form.", ""]
    for g in C.AMPLITUDES:
        _, rtol, tight = R.PLAN[g]
        parts += [f"### {TITLES[g]}", "",
                  f"Loss per cycle [{C.UNITS[g]}] on grids of the given number of {CELLS[g]}; "
                  f"rtol {rtol:g}, tight {tight:g}.", "",
                  convergence_table(g, ref), ""]
    with open(os.path.join(ROOT, "docs", "validation.md"), "w") as f:
        f.write("\n".join(parts).rstrip() + "\n")


if __name__ == "__main__":
    main()
