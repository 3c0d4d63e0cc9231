#!/usr/bin/python3
"""The VTK grids of a run on several MPI ranks: one piece of the sample per
rank and a .pvtr joining them, which VTK's parallel reader joins into the
very grid of the one-rank run (every array and coordinate equal to the bit),
and the collection lists the .pvtr where one rank lists its .vtr.

Usage: vtk_pieces.py SC3D EXAMPLES_DIR R...
Cases: a bulk with an observation box (pieces along z), a film under a
moving magnet (one cell thick: pieces along y, with the point array Tz).
Exit status 77 (skipped) only when VTK or numpy is missing.
"""
import os
import re
import subprocess
import sys
import tempfile

try:
    import numpy as np
    from vtkmodules.util.numpy_support import vtk_to_numpy
    from vtkmodules.vtkIOXML import vtkXMLPRectilinearGridReader, vtkXMLRectilinearGridReader
except ImportError as missing:
    print(f"SKIPPED: {missing}; the VTK read-back needs python3-vtk9 and python3-numpy")
    sys.exit(77)


def arrays(grid):
    """Every cell and point array and the coordinates of a grid, by name."""
    out = {}
    for kind, data in (("cell", grid.GetCellData()), ("point", grid.GetPointData())):
        for q in range(data.GetNumberOfArrays()):
            out[f"{kind} {data.GetArrayName(q)}"] = vtk_to_numpy(data.GetArray(q))
    for name, coords in (("x", grid.GetXCoordinates()), ("y", grid.GetYCoordinates()),
                         ("z", grid.GetZCoordinates())):
        out[f"coordinates {name}"] = vtk_to_numpy(coords)
    return out


def read(reader, path):
    reader.SetFileName(path)
    reader.Update()
    return reader.GetOutput()


def run(sc3d, folder, text, ranks):
    os.makedirs(folder)
    with open(os.path.join(folder, "input.toml"), "w") as f:
        f.write(text)
    cmd = [sc3d, "--quiet", "--vtk", "input.toml"]
    if ranks > 1:
        cmd = ["mpirun", "--oversubscribe", "--bind-to", "none", "-np", str(ranks)] + cmd
    r = subprocess.run(cmd, cwd=folder, capture_output=True, text=True)
    if r.returncode != 0:
        raise RuntimeError(f"{' '.join(cmd)} in {folder} failed: {r.stderr.strip()}")
    return os.path.join(folder, "data", "vtk")


def compare(one, many, ranks):
    """Problems found between the one-rank folder `one` and `many`."""
    bad = []
    pvd_one = open(os.path.join(one, "run.pvd")).read()
    pvd_many = open(os.path.join(many, "run.pvd")).read()
    if pvd_many != re.sub(r'(sample_\d+)\.vtr', r'\1.pvtr', pvd_one):
        bad.append("run.pvd does not list the .pvtr files where one rank lists its grids")
    for name in sorted(os.listdir(one)):
        if not name.endswith(".vtr"):
            continue
        if name.startswith("box_"):  # written whole by rank 0
            if open(os.path.join(one, name), "rb").read() != open(os.path.join(many, name), "rb").read():
                bad.append(f"{name} differs")
            continue
        joint = name[:-4] + ".pvtr"
        if not os.path.exists(os.path.join(many, joint)):
            bad.append(f"no {joint}")
            continue
        pieces = [n for n in os.listdir(many) if n.startswith(name[:-4] + "_r")]
        if len(pieces) != ranks:
            bad.append(f"{joint}: {len(pieces)} pieces on {ranks} ranks")
        a = arrays(read(vtkXMLRectilinearGridReader(), os.path.join(one, name)))
        b = arrays(read(vtkXMLPRectilinearGridReader(), os.path.join(many, joint)))
        if sorted(a) != sorted(b):
            bad.append(f"{joint}: arrays {sorted(b)}, one rank has {sorted(a)}")
            continue
        for key in a:
            if a[key].shape != b[key].shape or not np.array_equal(a[key], b[key]):
                bad.append(f"{joint}: {key} differs from {name} of one rank")
    return bad


def main():
    sc3d, examples = os.path.abspath(sys.argv[1]), sys.argv[2]
    ranks = [int(r) for r in sys.argv[3:]]
    cases = {
        "bulk with a box": ("default", {"step": "3", "plane": "1"}),
        "film under a magnet": ("flux-pump", {"step": "2"}),
    }
    failed = 0
    with tempfile.TemporaryDirectory() as scratch:
        env_tmp = os.environ.setdefault("TMPDIR", scratch)  # Open MPI's session files
        del env_tmp
        for case, (example, entries) in cases.items():
            text = open(os.path.join(examples, example, "input.toml")).read()
            for key, value in entries.items():
                text = re.sub(rf"(?m)^{key} = .*$", f"{key} = {value}", text)
            base = os.path.join(scratch, example)
            one = run(sc3d, os.path.join(base, "one"), text, 1)
            for r in ranks:
                bad = compare(one, run(sc3d, os.path.join(base, f"np{r}"), text, r), r)
                print(("FAIL " if bad else "ok   ") + f"{case} -np {r}" + (": " + "; ".join(bad) if bad else ""))
                failed += bool(bad)
    print(f"{failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    os.environ.update(OMP_WAIT_POLICY="PASSIVE", OMPI_MCA_mpi_yield_when_idle="1",
                      OMPI_ALLOW_RUN_AS_ROOT="1", OMPI_ALLOW_RUN_AS_ROOT_CONFIRM="1")
    sys.exit(main())
