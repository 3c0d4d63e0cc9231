"""Thin-film integral equations: a strip (across its width) and a disk
(along its radius), the sheet current K piecewise constant on cells of a
grid that is fine at the edges, collocated at the cell midpoints.

Faraday's law at the collocation points, with the power law
E = Ec (|K|/Kc)^n, Kc = Jc d:

    L dK/dt = -E(K) + s'(t) g + U(t) 1,

L being the vector potential of the cells' currents (the Biot-Savart
kernel of the film, integrated over each cell), s(t) g the applied vector
potential, and U, for a transport current, the uniform electric field of the
supply, set so that the net current follows I(t). The loss is integrated
with the state: dQ/dt = sum_i m_i E_i K_i (m_i: the cell's width, or its
ring area for the disk). scipy's implicit BDF integrator steps in time,
error-controlled to rtol, with the exact Jacobian.
"""
import math

import numpy as np
from scipy.integrate import solve_ivp
from scipy.special import ellipe, ellipkm1

from cases import EC, FREQ, MU0


def strip_grid(N):
    """Cell edges and midpoints on [-1, 1], dense at both edges (Chebyshev)."""
    th = np.pi * np.arange(N + 1) / N
    edges = -np.cos(th)
    mid = -np.cos(np.pi * (np.arange(N) + 0.5) / N)
    return edges, mid


def strip_kernel(edges, mid):
    """L_ij / (mu0 a): -(1/2 pi) times the integral of ln|x_i - x'| over
    cell j, in units of the half-width a (the term ln a, the same in every
    row, multiplies the net current only, and is taken up by U)."""
    def F(u):
        au = np.abs(u)
        return np.where(au > 0, u * np.log(np.where(au > 0, au, 1.0)) - u, 0.0)
    u1 = edges[None, 1:] - mid[:, None]
    u0 = edges[None, :-1] - mid[:, None]
    return -(F(u1) - F(u0)) / (2 * math.pi)


def ring_potential(r, rp):
    """A_phi at radius r in the plane of a ring of radius rp with unit
    current, divided by mu0."""
    p = ((r - rp) / (r + rp)) ** 2  # 1 - k^2, exact near the ring
    m = 1 - p
    return np.sqrt(rp / r) / (math.pi * np.sqrt(m)) * ((1 - m / 2) * ellipkm1(p) - ellipe(m))


def disk_grid(N):
    """Cell edges and midpoints on [0, 1], dense at the rim."""
    edges = np.sin(0.5 * np.pi * np.arange(N + 1) / N)
    mid = np.sin(0.5 * np.pi * (np.arange(N) + 0.5) / N)
    return edges, mid


def disk_kernel(edges, mid, order=12, near=2):
    """L_ij / (mu0 R): the potential at r_i of a unit sheet current on cell
    j, in units of the radius R. Far cells by Gauss-Legendre; the cell that
    holds r_i and its neighbours split at r_i, on a graded rule that
    resolves the logarithm of the ring kernel."""
    import warnings
    from scipy.integrate import IntegrationWarning, quad
    warnings.simplefilter("ignore", IntegrationWarning)  # 1e-10 is far below need
    N = len(mid)
    xg, wg = np.polynomial.legendre.leggauss(order)
    a, b = edges[:-1], edges[1:]
    rp = 0.5 * (b - a)[None, :, None] * xg[None, None, :] + 0.5 * (a + b)[None, :, None]
    vals = ring_potential(mid[:, None, None], rp)
    L = np.sum(vals * wg, axis=2) * 0.5 * (b - a)[None, :]
    for i in range(N):
        for j in range(max(0, i - near), min(N, i + near + 1)):
            f = lambda x: ring_potential(mid[i], x)  # noqa: E731
            if a[j] < mid[i] < b[j]:
                v = quad(f, a[j], mid[i], limit=200, epsabs=0, epsrel=1e-10)[0] + \
                    quad(f, mid[i], b[j], limit=200, epsabs=0, epsrel=1e-10)[0]
            else:
                v = quad(f, a[j], b[j], points=None, limit=200, epsabs=0, epsrel=1e-10)[0]
            L[i, j] = v
    return L


class Film:
    """The discrete film: kernel L (SI), the applied potential's shape g,
    the loss weights m and, for a transport current, the current weights w."""

    def __init__(self, L, g, m, Kc, n, w=None):
        self.Linv = np.linalg.inv(L)
        self.Linv_g = self.Linv @ g
        self.m, self.Kc, self.n, self.w = m, Kc, n, w
        # |K|/Kc is clipped where the power would near overflow: only a
        # Newton iterate far from any solution gets there.
        self.clip = 10 ** (20 / n)  # E up to 1e20 Ec
        if w is not None:
            self.c = self.Linv @ np.ones(len(g))
            self.wc = w @ self.c

    def E(self, k):
        return EC * np.sign(k) * np.minimum(np.abs(k), self.clip) ** self.n

    # The net current is held by its rate, d(w.K)/dt = dI/dt + lam (I - w.K),
    # so that the integrator's errors in it decay instead of adding up
    # (with n = 100 they did, and the loss of a cycle came out wrong).
    lam = 200 * 2 * math.pi * FREQ

    def rhs(self, sdot, current):
        def f(t, y):
            k = y[:-1]
            e = self.E(k)
            kd = (-self.Linv @ e + sdot(t) * self.Linv_g) / self.Kc
            if self.w is not None:
                I, Idot = current
                mu = (Idot(t) / self.Kc + self.lam * (I(t) / self.Kc - self.w @ k)
                      - self.w @ kd) / self.wc
                kd = kd + mu * self.c
            return np.append(kd, self.m @ (e * k) * self.Kc)
        return f

    def jac(self):
        def J(t, y):
            k = y[:-1]
            de = EC * self.n * np.minimum(np.abs(k), self.clip) ** (self.n - 1)
            A = -(self.Linv * de[None, :]) / self.Kc
            if self.w is not None:
                A = A - np.outer(self.c, self.w @ A + self.lam * self.w) / self.wc
            N = len(k)
            out = np.zeros((N + 1, N + 1))
            out[:N, :N] = A
            out[N, :N] = self.m * (self.n + 1) * self.E(k) * self.Kc
            return out
        return J


def integrate(f, jac, y0, T, rtol, atol, max_step=np.inf):
    """From 0 to 9T/4, the state at T/4, 5T/4 and 9T/4: by Radau, or by
    BDF when a max_step is given and Radau as the fallback. With n = 100,
    BDF left free accepted steps that missed the fast changes of E (a
    strip's loss came out 0.3 of its value at rtol 1e-5, right at 1e-7);
    Radau, or BDF held to T/400, agree to 1e-5."""
    methods = [("Radau", np.inf)] if max_step == np.inf else [("BDF", max_step), ("Radau", np.inf)]
    for method, ms in methods:
        sol = solve_ivp(f, (0, 9 * T / 4), y0, method=method, jac=jac, rtol=rtol, atol=atol,
                        t_eval=[T / 4, 5 * T / 4, 9 * T / 4], first_step=T * 1e-6, max_step=ms)
        if sol.success:
            return sol
    raise RuntimeError(sol.message)


def cycle_losses(film, sdot, current, rtol, qscale):
    """Loss over T/4..5T/4 and over 5T/4..9T/4 of a sine drive from rest."""
    T = 1 / FREQ
    N = len(film.m)
    y0 = np.zeros(N + 1)
    t_eval = [T / 4, 5 * T / 4, 9 * T / 4]
    atol = np.append(np.full(N, rtol * 1e-3), rtol * 1e-3 * qscale)
    sol = integrate(film.rhs(sdot, current), film.jac(), y0, T, rtol, atol)
    q = sol.y[-1]
    return q[1] - q[0], q[2] - q[1], sol.nfev


def strip(N, n, width, d, Jc, Bm=0.0, Im=0.0):
    """A strip of the given width and thickness with a transport current of
    amplitude Im or in a perpendicular field Bm: the film and its drive.
    The sheet current is even in x (current) or odd (field): the unknowns
    are the N/2 cells of x > 0, each cell's kernel row taking its mirror
    image's column with that sign."""
    a = width / 2
    edges, mid = strip_grid(N)
    L = MU0 * a * strip_kernel(edges, mid)
    h = N // 2
    sign = 1.0 if Im else -1.0
    Lh = L[h:, h:] + sign * L[h:, h - 1::-1]
    wdt = 2 * np.diff(edges)[h:] * a  # both halves
    g = mid[h:] * a  # A_z = -Ba x: L dK/dt = -E + dBa/dt x + U
    film = Film(Lh, g, wdt, Jc * d, n, wdt if Im else None)
    om = 2 * math.pi * FREQ
    sdot = lambda t: Bm * om * math.cos(om * t)  # noqa: E731
    I = lambda t: Im * math.sin(om * t)  # noqa: E731
    Idot = lambda t: Im * om * math.cos(om * t)  # noqa: E731
    return film, sdot, (I, Idot)


def disk(N, n, R, d, Jc, Bm, kernel_cache={}):
    """A disk of radius R and thickness d in an axial field Bm."""
    key = N
    if key not in kernel_cache:
        edges, mid = disk_grid(N)
        kernel_cache[key] = (edges, mid, disk_kernel(edges, mid))
    edges, mid, Lr = kernel_cache[key]
    L = MU0 * R * Lr
    g = -mid * R / 2  # A_phi = Ba r / 2: L dK/dt = -E - dBa/dt r/2
    m = 2 * math.pi * mid * R * np.diff(edges) * R
    film = Film(L, g, m, Jc * d, n)
    om = 2 * math.pi * FREQ
    sdot = lambda t: Bm * om * math.cos(om * t)  # noqa: E731
    return film, sdot, None
