"""Critical-state (n -> infinity) losses per cycle, the limits of the
references.

Strip of width 2a, thickness d, Ic = 2 a d Jc:
  transport (Norris, J. Phys. D 3, 489 (1970)), F = Im/Ic, per metre:
      Q = mu0 Ic^2/pi [(1-F) ln(1-F) + (1+F) ln(1+F) - F^2]
  perpendicular field (Brandt and Indenbom, PRB 48, 12893 (1993); Halse,
  J. Phys. D 3, 717 (1970)), x = Bm/Bd, Bd = mu0 Jc d/pi, per metre:
      Q = mu0 Ic^2/pi [2 ln cosh x - x tanh x]
Thin disk of radius R (Mikheenko and Kuzovlev, Physica C 204, 229 (1993);
Clem and Sanchez, PRB 50, 9355 (1994)): the virgin moment
      m(H) = -(8/3) R^3 H S(H/Hd),  Hd = Jc d/2,
      S(x) = [arccos(1/cosh x) + sinh|x| / cosh^2 x] / (2x),
and the loop by superposition (the reverse branch from Hm is the virgin
curve of 2 Jc in Hm - H).
Long bar of square cross-section 2a x 2a in a parallel field (Bean): the
field inside is Ha - Jc s, s the distance to the surface, down to zero; the
flux deficit per metre is the integral of min(Ha, Jc s) over the section,
dA = 8 (a - s) ds, and the loop again by superposition. A slab of
half-thickness a, per unit volume: 2 mu0 Hm^3 / (3 Hp) for Hm <= Hp,
2 mu0 Hp Hm - 4 mu0 Hp^2 / 3 above (Hp = Jc a).
"""
import math

from scipy.integrate import quad

from cases import MU0


def norris(F, Ic):
    return MU0 * Ic ** 2 / math.pi * ((1 - F) * math.log(1 - F) + (1 + F) * math.log(1 + F) - F * F)


def brandt(x, Ic):
    return MU0 * Ic ** 2 / math.pi * (2 * math.log(math.cosh(x)) - x * math.tanh(x))


def superposition_loss(moment, Hm):
    """mu0 times the area of the loop whose virgin curve is moment(H, 1)
    (moment(H, f): the virgin curve of f Jc), the reverse branch from Hm
    being moment(Hm, 1) - moment(Hm - H, 2)."""
    def m_down(H):
        return moment(Hm, 1) - moment(Hm - H, 2)
    # Loop area: the descending branch above the ascending one, m_up(H) = -m_down(-H).
    return MU0 * quad(lambda H: m_down(H) + m_down(-H), -Hm, Hm, limit=200, epsabs=0,
                      epsrel=1e-11)[0]


def disk_moment(R, d, Jc):
    Hd = Jc * d / 2

    def m(H, factor):
        x = H / (factor * Hd)
        if x == 0:
            return 0.0
        S = (math.acos(1 / math.cosh(x)) + math.sinh(abs(x)) / math.cosh(x) ** 2) / (2 * x)
        return -(8.0 / 3.0) * R ** 3 * H * S
    return m


def disk(Bm, R, d, Jc):
    return superposition_loss(disk_moment(R, d, Jc), Bm / MU0)


def bar_moment(a, Jc):
    """Moment per metre of the square bar, - int (Ha - H) dA."""
    def m(H, factor):
        jc = factor * Jc
        p = min(abs(H) / jc, a)
        deficit = 8 * jc * (a * p * p / 2 - p ** 3 / 3) + abs(H) * (2 * a - 2 * p) ** 2
        return -math.copysign(deficit, H)
    return m


def bar(Bm, a, Jc):
    return superposition_loss(bar_moment(a, Jc), Bm / MU0)


def slab(Bm, a, Jc):
    """Per unit volume."""
    Hm, Hp = Bm / MU0, Jc * a
    if Hm <= Hp:
        return 2 * MU0 * Hm ** 3 / (3 * Hp)
    return 2 * MU0 * Hp * Hm - 4 * MU0 * Hp ** 2 / 3
