"""Markdown tables of the peer runs and the sc3d runs under a work folder.

usage: tables.py WORKDIR   (the folder run.sh filled: WORKDIR/fe/*, WORKDIR/sc/*)
"""
import glob
import json
import os
import sys

import loss

BP = 0.02355   # nominal penetration field of the block, T (see README)


def fe_rows(work):
    rows = []
    for path in sorted(glob.glob(os.path.join(work, "fe", "*", "peer.json"))):
        with open(path) as f:
            r = json.load(f)
        # the losses again from the step files, with the field's sign of the run's model
        d = os.path.dirname(path)
        sign = loss.field_sign(os.path.join(d, "block.pro"))
        r["Q"], r["Qloop"], _ = loss.cycle_loss(os.path.join(d, "run"), sign * r["Bm"], 50.0,
                                                0.75 if r.get("half") else 1.25)
        rows.append(r)
    return rows


def sc_rows(work):
    rows = []
    for path in sorted(glob.glob(os.path.join(work, "sc", "*", "data", "summary.json"))):
        with open(path) as f:
            s = json.load(f)
        if s.get("status") != "finished":
            continue
        with open(os.path.join(os.path.dirname(os.path.dirname(path)), "input.toml")) as f:
            cfg = dict(l.split(" = ", 1) for l in f.read().splitlines() if " = " in l)
        rows.append({"Bm": float(cfg["Bamax"]), "grid": "x".join(map(str, s["grid"])),
                     "ns": int(cfg["ns"]), "tolJ": cfg["tolJ"], "symm": cfg["symm"],
                     "Qi": s["loss inductive Qi [J]"], "Qt": s["loss total Qt [J]"],
                     "wall": s["wall time [s]"]})
    return rows


def main(work):
    print("Peer (GetDP), loss per cycle in µJ:\n")
    print("| Bm/Bp | mesh | hexahedra (block / all) | points (law/energy) | ns | window | Q E·J | Q loop | wall s |")
    print("|---|---|---|---|---|---|---|---|---|")
    for r in sorted(fe_rows(work), key=lambda r: (r["Bm"], r.get("nqc", 6), r["mesh"], r["ns"], r.get("half", False))):
        print(f"| {r['Bm'] / BP:.2f} | {r['mesh']} | {r['hex_block']} / {r['hex_all']} | {r.get('nqc', 6)}/{r.get('nqa', 6)} | "
              f"{r['ns']} | {'T/4-3T/4 x2' if r.get('half') else 'T/4-5T/4'} | "
              f"{r['Q'] * 1e6:.4f} | {r['Qloop'] * 1e6:.4f} | {r['wall']:.0f} |")
    print("\nsc3d, loss per cycle in µJ:\n")
    print("| Bm/Bp | grid | ns | tolJ | symm | Qi | Qt | wall s |")
    print("|---|---|---|---|---|---|---|---|")
    for r in sorted(sc_rows(work), key=lambda r: (r["Bm"], r["grid"], r["ns"], r["tolJ"])):
        print(f"| {r['Bm'] / BP:.2f} | {r['grid']} | {r['ns']} | {r['tolJ']} | {r['symm']} | "
              f"{r['Qi'] * 1e6:.4f} | {r['Qt'] * 1e6:.4f} | {r['wall']:.0f} |")


if __name__ == "__main__":
    main(sys.argv[1])
