"""A long bar in a field along its axis: nonlinear diffusion of Hz over the
cross-section,

    mu0 dH/dt = div(rho(|grad H|) grad H),  H = Ha(t) on the surface,

J = curl(H z) = (dH/dy, -dH/dx), rho = (Ec/Jc) (|J|/Jc)^(n-1): Faraday's law
with the power law, the currents free to turn at the corners. Linear
triangles on a quarter of the cross-section (the symmetry lines x = 0 and
y = 0 carry no flux of H), graded towards the surface; each rectangle of
the grid is split along the diagonal parallel to x = y, the line on which
the current turns. Lumped mass; scipy's BDF integrator with the exact
sparse Jacobian, error-controlled to rtol. The loss per metre is the
integral of rho |J|^2 over the cross-section and time.

With `slab`, only the face x = a is held at Ha: the same code then solves a
slab of half-thickness a (one row of cells along y), whose critical state
is Bean's.
"""
import math

import numpy as np
import scipy.sparse as sp

from cases import EC, FREQ, MU0
from sheet import integrate


def graded(M):
    """M + 1 nodes on [0, 1], dense at 1."""
    return np.sin(0.5 * np.pi * np.arange(M + 1) / M)


class Bar:
    def __init__(self, M, n, a, Jc, Bm, slab=False, b=None):
        """M cells along the half side a (x); a rectangle of half sides a x b
        when b is given (its M b / a cells along y, at least two)."""
        self.n, self.Jc, self.Bm = n, Jc, Bm
        b = a if b is None else b
        xs = a * graded(M)
        ys = b * graded(max(2, round(M * b / a))) if not slab else np.array([0.0, a / M])
        nx, ny = len(xs), len(ys)
        X, Y = np.meshgrid(xs, ys, indexing="ij")
        idx = np.arange(nx * ny).reshape(nx, ny)
        tri = []
        for i in range(nx - 1):
            for j in range(ny - 1):
                p00, p10, p01, p11 = idx[i, j], idx[i + 1, j], idx[i, j + 1], idx[i + 1, j + 1]
                tri += [(p00, p10, p11), (p00, p11, p01)]
        tri = np.array(tri)
        P = np.stack([X.ravel(), Y.ravel()], axis=1)
        v = P[tri]  # (E, 3, 2)
        d1, d2 = v[:, 1] - v[:, 0], v[:, 2] - v[:, 0]
        det = d1[:, 0] * d2[:, 1] - d1[:, 1] * d2[:, 0]
        self.area = 0.5 * np.abs(det)
        # Gradients of the three hat functions, (E, 2, 3).
        inv = np.stack([np.stack([d2[:, 1], -d2[:, 0]], 1), np.stack([-d1[:, 1], d1[:, 0]], 1)],
                       1) / det[:, None, None]  # rows: d(l1)/dxy, d(l2)/dxy
        G = np.zeros((len(tri), 2, 3))
        G[:, :, 1] = inv[:, 0, :]
        G[:, :, 2] = inv[:, 1, :]
        G[:, :, 0] = -G[:, :, 1] - G[:, :, 2]
        self.G, self.tri = G, tri
        on_surface = np.isclose(P[:, 0], a) | (np.isclose(P[:, 1], b) if not slab else False)
        self.fixed = np.where(on_surface)[0]
        self.free = np.where(~on_surface)[0]
        self.nn = len(P)
        mass = np.zeros(self.nn)
        np.add.at(mass, tri.ravel(), np.repeat(self.area / 3, 3))
        self.mass = mass
        # Assembly of the elements' local vectors into nodes.
        E3 = 3 * len(tri)
        self.S = sp.csr_matrix((np.ones(E3), (tri.ravel(), np.arange(E3))), shape=(self.nn, E3))
        self.pos = -np.ones(self.nn, dtype=int)
        self.pos[self.free] = np.arange(len(self.free))
        # Sparse pattern of the Jacobian: every pair of nodes of a triangle.
        rows = np.repeat(tri, 3, axis=1).ravel()
        cols = np.tile(tri, (1, 3)).ravel()
        keep = (self.pos[rows] >= 0) & (self.pos[cols] >= 0)
        self.jrows, self.jcols, self.jkeep = self.pos[rows[keep]], self.pos[cols[keep]], keep
        self.quarter_to_whole = 4 if not slab else 1 / (ys[-1])  # slab: per unit area of y

    def Ha(self, t):
        return self.Bm / MU0 * math.sin(2 * math.pi * FREQ * t)

    def full(self, t, hf):
        H = np.full(self.nn, self.Ha(t))
        H[self.free] = hf
        return H

    def grads(self, H):
        return np.einsum("eij,ej->ei", self.G, H[self.tri])

    def rho(self, g2):
        # As in sheet.Film: clipped where the power would near overflow.
        clip = 10 ** (40 / self.n)  # E up to 1e20 Ec
        return EC / self.Jc * np.minimum(g2 / self.Jc ** 2, clip) ** ((self.n - 1) / 2)

    def rhs(self, t, y):
        H = self.full(t, y[:-1])
        g = self.grads(H)
        g2 = np.sum(g * g, axis=1)
        r = self.rho(g2)
        flux = (self.area * r)[:, None] * g  # (E, 2)
        res = self.S @ np.einsum("eij,ei->ej", self.G, flux).ravel()
        dH = -res[self.free] / (MU0 * self.mass[self.free])
        power = np.sum(self.area * r * g2) * self.quarter_to_whole
        return np.append(dH, power)

    def jac(self, t, y):
        H = self.full(t, y[:-1])
        g = self.grads(H)
        g2 = np.sum(g * g, axis=1)
        r = self.rho(g2)
        # d(rho g)/dg = rho (I + (n-1) g g^T / |g|^2)
        with np.errstate(invalid="ignore", divide="ignore"):
            gg = np.where(g2[:, None, None] > 0,
                          g[:, :, None] * g[:, None, :] / g2[:, None, None], 0.0)
        D = r[:, None, None] * (np.eye(2)[None] + (self.n - 1) * gg)
        Ke = self.area[:, None, None] * np.einsum("eki,ekl,elj->eij", self.G, D, self.G)
        vals = Ke.reshape(len(self.tri), 9).ravel()[self.jkeep]
        nf = len(self.free)
        K = sp.csr_matrix((vals, (self.jrows, self.jcols)), shape=(nf, nf))
        A = -sp.diags(1 / (MU0 * self.mass[self.free])) @ K
        # d(power)/dH_free: 2 (n+1)/2 rho g . dg/dH
        coef = (self.area * r * (self.n + 1))[:, None] * g
        dp = self.S @ np.einsum("eij,ei->ej", self.G, coef).ravel()
        dp = dp[self.free] * self.quarter_to_whole
        top = sp.hstack([A, sp.csr_matrix((nf, 1))])
        bottom = sp.hstack([sp.csr_matrix(dp[None, :]), sp.csr_matrix((1, 1))])
        return sp.vstack([top, bottom]).tocsc()


def cycle_losses(bar, rtol, qscale):
    T = 1 / FREQ
    nf = len(bar.free)
    y0 = np.zeros(nf + 1)
    Hs = bar.Bm / MU0
    atol = np.append(np.full(nf, rtol * 1e-3 * Hs), rtol * 1e-3 * qscale)
    sol = integrate(bar.rhs, bar.jac, y0, T, rtol, atol, max_step=T / 400)
    q = sol.y[-1]
    return q[1] - q[0], q[2] - q[1], sol.nfev
