"""Layer lists of the graded hexahedral mesh of block.geo.

Along each axis the block's half-length is cut into cells that grow from h0 at
the block's face by the ratio q up to hc inside, and the air beyond the face into
cells that grow from h0 by the ratio qa up to ha towards the box wall R.
"""


def graded(length, h0, q, hmax):
    """Cell sizes from the fine end, rescaled to fill the length exactly."""
    sizes, total, s = [], 0.0, h0
    while total < length - 0.3 * s:
        sizes.append(s)
        total += s
        s = min(s * q, hmax)
    return [x * length / total for x in sizes]


def fractions(sizes):
    acc, out = 0.0, []
    for s in sizes:
        acc += s
        out.append(acc)
    return [x / acc for x in out]


def layers_geo(a, b, c, R, h0, q, hc, qa, ha):
    lines = [f"a = {a!r}; b = {b!r}; c = {c!r}; R = {R!r};"]
    for name, half in (("x", a), ("y", b), ("z", c)):
        inside = graded(half, h0, q, hc)[::-1]      # fine at the face x = a
        outside = graded(R - half, h0, qa, ha)        # fine at the face, coarse at R
        for tag, cells in (("c", inside), ("a", outside)):
            f = fractions(cells)
            lines.append(f"n{name}{tag}[] = {{{', '.join('1' for _ in f)}}};")
            lines.append(f"f{name}{tag}[] = {{{', '.join(f'{v:.12g}' for v in f)}}};")
    return "\n".join(lines) + "\n"


def cells(a, b, c, R, h0, q, hc, qa, ha):
    """Hexahedra in the block and in all."""
    n = [len(graded(h, h0, q, hc)) for h in (a, b, c)]
    m = [len(graded(R - h, h0, qa, ha)) for h in (a, b, c)]
    return n[0] * n[1] * n[2], (n[0] + m[0]) * (n[1] + m[1]) * (n[2] + m[2])
