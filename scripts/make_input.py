#!/usr/bin/env python3
"""Writes a positional input.txt (one "label value" line per entry, in the order
of the README table) from the script's own defaults below, with some entries
changed. The defaults are a 9 x 9 x 3 mm block of 9 x 9 x 3 cells in a 50 mT,
50 Hz field, not the table's defaults.

Usage: make_input.py OUT [label=value ...]   (labels as in the README table)

For the named-key TOML form of this or any other input.txt, run
`sc3d --convert input.txt > input.toml`.
"""
import sys

ENTRIES = [
    ("Lx", "0.009"), ("Llx", "0"), ("Ly", "0.009"), ("Lz", "0.003"), ("matrix_mode", "0"),
    ("ncxs", "9"), ("ncxl", "0"), ("ncy", "9"), ("ncz", "3"), ("ntapes", "1"), ("nczt", "1"),
    ("unused12", "0"), ("dtape", "1e-6"), ("dgap", "1e-6"), ("numA", "0"), ("tolA", "0.01"),
    ("Bamax", "0.05"), ("Bamax2", "0"), ("Bamode", "0"), ("plane", "0"), ("Ismax", "0"),
    ("xplane", "0.0045"), ("yplane", "0.0045"), ("zplane", "0.005"), ("Lxp", "0.009"),
    ("Lyp", "0.009"), ("Lzp", "0.001"), ("ncxp", "3"), ("ncyp", "3"), ("nczp", "1"),
    ("phiBa", "0"), ("thetaBa", "0"), ("thetaBa2", "0"), ("mesh", "1"), ("rel", "1"),
    ("nBdep", "0"), ("nJcth", "1"), ("nJcB", "1"), ("symm", "1"), ("Ec", "1e-4"),
    ("Jc", "1e7"), ("Jol", "0"), ("cellvar", "0"), ("rhoff", "1e-8"), ("lrho", "1"),
    ("Jcpa", "1e7"), ("Jcpe", "1e7"), ("B0", "0.1"), ("N", "30"), ("Nl", "1"), ("alpha", "1"),
    ("f", "50"), ("f2", "50"), ("ns", "20"), ("step", "25"), ("tolJ", "0.01"), ("shape", "0"),
    ("threads", "2"), ("nscx", "3"), ("nscy", "3"), ("nscz", "3"), ("shiftx1", "1"),
    ("shiftx2", "2"), ("shifty1", "1"), ("shifty2", "2"), ("shiftz1", "1"), ("shiftz2", "2"),
    ("multipole", "0"), ("nscxe", "3"), ("nscye", "3"), ("nscze", "3"), ("nnear", "1"),
    ("magnet", "0"), ("magmove", "1"), ("Br", "1"), ("Lmag", "0.01"), ("Dmag", "0.01"),
    ("nloops", "10"), ("xm1", "0.02"), ("xm2", "-0.02"), ("Rm", "0.05"), ("xm0", "0.0045"),
    ("gapm", "0.002"), ("angm0", "0"), ("nmag", "1"), ("magarr", "1"), ("dym", "0"),
    ("unused88", "0"), ("magrot", "0"),
]
assert len(ENTRIES) == 89


def main():
    out, changes = sys.argv[1], sys.argv[2:]
    values = dict(ENTRIES)
    for c in changes:
        k, v = c.split("=", 1)
        if k not in values:
            sys.exit(f"make_input.py: unknown entry {k}")
        values[k] = v
    with open(out, "w") as f:
        for k, _ in ENTRIES:
            f.write(f"{k}\t{values[k]}\n")


if __name__ == "__main__":
    main()
