"""The validation cases: one physical definition shared by the reference
solvers and the sc3d runs, so that both compute the same sample.

Every sample obeys E = Ec (|J|/Jc)^n with a constant Jc, mu0 everywhere, and
is driven by a sine of 50 Hz from the virgin state at t = 0. The loss per
cycle is taken over the window T/4 to 5T/4 (sc3d's window); the references
also give the next cycle, to show that the transient is over.
"""
import math

MU0 = 4e-7 * math.pi
EC = 1e-4      # V/m
FREQ = 50.0    # Hz
NS = (25, 100)

# The benchmark tape: 12 mm x 1 um, Ic = 300 A.
TAPE_W = 12e-3
TAPE_D = 1e-6
TAPE_JC = 300.0 / (TAPE_W * TAPE_D)   # 2.5e10 A/m^2
TAPE_IC = 300.0
TAPE_BD = MU0 * TAPE_JC * TAPE_D / math.pi   # characteristic field, 10 mT

# A long bar of square cross-section 12 mm x 12 mm in a field along its axis.
BAR_A = 6e-3   # half side
BAR_JC = 1e7
BAR_BP = MU0 * BAR_JC * BAR_A   # full-penetration field, 75.4 mT

# A thin disk, radius 6 mm, 1 um thick, field along its axis.
DISK_R = 6e-3
DISK_D = 1e-6
DISK_JC = 2.5e10
DISK_BD = MU0 * DISK_JC * DISK_D / 2   # characteristic field Hd = Jc d / 2, 15.7 mT

# Amplitudes: of Ic (transport), of Bd (strip and disk fields), of Bp (bar).
AMPLITUDES = {
    "strip-current": (0.1, 0.5, 0.9),
    "strip-field": (0.1, 0.5, 0.9, 2.0),
    "bar": (0.1, 0.3, 1.0, 2.0),
    "disk": (0.1, 0.5, 1.0, 2.0),
}

UNITS = {"strip-current": "J/m", "strip-field": "J/m", "bar": "J/m", "disk": "J"}


def all_cases():
    """(geometry, n, amplitude) of every row of the table."""
    return [(g, n, h) for g in AMPLITUDES for n in NS for h in AMPLITUDES[g]]


def case_key(geometry, n, h):
    return f"{geometry}_n{n}_h{h:g}"
