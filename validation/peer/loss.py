"""Loss per cycle of a peer run from its power and moment files.

p(t) (W) and mz(t) (A m^2) are written by block.pro at the end of every step.
The loss is the E.J power summed over the steps that end in (T/4, 5T/4], each
times its step: the same window and rule as the implicit steps of sc3d. The
loop loss -sum m dBa over the same window is printed as a check. A run that
stops at 3T/4 gives twice the loss of (T/4, 3T/4] instead: the second half
period repeats the first with the signs of field and current reversed.
"""
import math
import sys


def read(path):
    rows = []
    with open(path) as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            t, v = line.split()[:2]
            rows.append((float(t), float(v)))
    return rows


def field_sign(pro):
    """+1 when the model's box wall imposes the field along +z, -1 along -z."""
    with open(pro) as f:
        return -1.0 if "Value -Z[]; TimeFunction hsrc[]" in f.read() else 1.0


def cycle_loss(tag, bm, freq, end=1.25):
    """Loss of (T/4, end T]: end = 1.25 (a period) or 0.75 (half, doubled).
    bm carries the sign of the applied field along z."""
    period = 1.0 / freq
    p = read(tag + "_p.txt")
    m = read(tag + "_m.txt")
    q, qm, prev_t, prev_m = 0.0, 0.0, 0.0, 0.0
    for (t, pv), (_, mv) in zip(p, m):
        ba = bm * math.sin(2 * math.pi * freq * t)
        ba_prev = bm * math.sin(2 * math.pi * freq * prev_t)
        if 0.25 * period + 1e-9 * period < t <= end * period + 1e-9 * period:
            q += pv * (t - prev_t)
            qm -= 0.5 * (mv + prev_m) * (ba - ba_prev)
        prev_t, prev_m = t, mv
    covered = bool(p) and p[-1][0] >= end * period * (1 - 1e-9)
    scale = 1.0 / (end - 0.25)
    return q * scale, qm * scale, covered


if __name__ == "__main__":
    tag, bm, freq = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
    end = float(sys.argv[4]) if len(sys.argv) > 4 else 1.25
    q, qm, covered = cycle_loss(tag, bm, freq, end)
    print(f"{q:.6e} {qm:.6e} {'covered' if covered else 'NOT COVERED'}")
