#!/usr/bin/python3
"""Checks of the reference solvers against the critical-state closed forms.

    test_references.py CASE     (one of the names in CASES; no name: all)

At a large exponent (n = 300) a power-law conductor is near the critical
state, and each reference must give the closed form's loss per cycle. The
tolerance, 3 %, is what the finite n leaves: the power-law loss at 50 Hz
stays 1 to 2 % above the critical state at n = 300 (measured on the finest
grids: it goes down with n, 3 % at n = 100), and these coarse grids add
under 0.5 %. A wrong kernel, sign, symmetry fold, loss weight or boundary
condition moves the loss by far more (a factor 2 for a lost mirror half).
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bar as B  # noqa: E402
import cases as C  # noqa: E402
import closed_forms as cf  # noqa: E402
import sheet  # noqa: E402

N_LARGE = 300
TOL = 0.03


def strip_current():
    f = sheet.strip(60, N_LARGE, C.TAPE_W, C.TAPE_D, C.TAPE_JC, Im=0.5 * C.TAPE_IC)
    q0 = cf.norris(0.5, C.TAPE_IC)
    return sheet.cycle_losses(*f, 1e-5, q0)[0], q0


def strip_field():
    f = sheet.strip(60, N_LARGE, C.TAPE_W, C.TAPE_D, C.TAPE_JC, Bm=2 * C.TAPE_BD)
    q0 = cf.brandt(2, C.TAPE_IC)
    return sheet.cycle_losses(*f, 1e-5, q0)[0], q0


def disk():
    Bm = 2 * C.DISK_BD
    f = sheet.disk(40, N_LARGE, C.DISK_R, C.DISK_D, C.DISK_JC, Bm)
    q0 = cf.disk(Bm, C.DISK_R, C.DISK_D, C.DISK_JC)
    return sheet.cycle_losses(*f, 1e-5, q0)[0], q0


def slab():
    """The bar's code with one face held: Bean's slab, per unit face area."""
    Bm = 0.5 * C.BAR_BP
    b = B.Bar(20, N_LARGE, C.BAR_A, C.BAR_JC, Bm, slab=True)
    q0 = cf.slab(Bm, C.BAR_A, C.BAR_JC) * C.BAR_A
    return B.cycle_losses(b, 1e-5, q0)[0], q0


def square_bar():
    Bm = 0.5 * C.BAR_BP
    b = B.Bar(12, N_LARGE, C.BAR_A, C.BAR_JC, Bm)
    q0 = cf.bar(Bm, C.BAR_A, C.BAR_JC)
    return B.cycle_losses(b, 1e-5, q0)[0], q0


def superposition():
    """The loop by superposition of the bar's closed form, on a slab's
    virgin curve, against Bean's slab formula (exact to the quadrature)."""
    a, Jc, Bm = C.BAR_A, C.BAR_JC, 0.7 * C.BAR_BP

    def moment(H, factor):
        p = min(abs(H) / (factor * Jc), a)
        return -math.copysign(2 * (factor * Jc * p * p / 2 + abs(H) * (a - p)), H)
    return cf.superposition_loss(moment, Bm / C.MU0) / (2 * a), cf.slab(Bm, a, Jc)


CASES = {"strip_current": (strip_current, TOL), "strip_field": (strip_field, TOL),
         "disk": (disk, TOL), "slab": (slab, TOL), "square_bar": (square_bar, TOL),
         "superposition": (superposition, 1e-8)}


def main():
    names = sys.argv[1:] or list(CASES)
    failed = 0
    for name in names:
        fun, tol = CASES[name]
        q, q0 = fun()
        ok = abs(q / q0 - 1) < tol
        failed += not ok
        print(f"{name}: {q:.6g}, closed form {q0:.6g}, ratio {q / q0:.5f} "
              f"({'ok' if ok else 'FAIL'}, tolerance {tol:g})")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
