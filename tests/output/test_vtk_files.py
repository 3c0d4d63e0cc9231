#!/usr/bin/python3
"""The VTK files of `sc3d --vtk`, read back by VTK's own readers and compared
with the text files of the same run.

Usage: test_vtk_files.py SC3D MAKE_INPUT   (the executable, scripts/make_input.py)

Each grid (.vtr) is read by vtkXMLRectilinearGridReader; the collection (.pvd)
by vtkXMLDataParser, the parser of VTK's XML files (Debian's VTK 9.1 has no
.pvd reader of its own: ParaView's is built on this parser). The values must
equal the text files' values to the digits the text prints (6 significant
digits, 9 for the times of loss.txt): the VTK value, printed the same way,
gives the same text. Exit status 77 (skipped) only when VTK or numpy is
missing; scripts/setup.sh installs both.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

try:
    import numpy as np
    from vtkmodules.util.numpy_support import vtk_to_numpy
    from vtkmodules.vtkIOXML import vtkXMLRectilinearGridReader
    from vtkmodules.vtkIOXMLParser import vtkXMLDataParser
except ImportError as missing:
    print(f"SKIPPED: {missing}; the VTK read-back needs python3-vtk9 and python3-numpy "
          "(scripts/setup.sh installs them)")
    sys.exit(77)

SC3D, MAKE_INPUT = None, None


def g6(v):
    """A value as the text files print it (%g with 6 digits)."""
    return "%.6g" % v


def run_case(entries, args, toml_output=None, earlier=()):
    """Runs sc3d on a fresh directory with input.txt made of `entries` (label:
    value), or its TOML form with an [output] table, after putting the files
    `earlier` into data/vtk/; returns the directory."""
    d = tempfile.mkdtemp(prefix="sc3d_vtk_")
    for name in earlier:
        os.makedirs(os.path.join(d, "data", "vtk"), exist_ok=True)
        open(os.path.join(d, "data", "vtk", name), "w").close()
    subprocess.run([sys.executable, MAKE_INPUT, os.path.join(d, "input.txt")] +
                   [f"{k}={v}" for k, v in entries.items()], check=True)
    where = d
    if toml_output is not None:
        toml = subprocess.run([SC3D, "--convert", os.path.join(d, "input.txt")], check=True,
                              capture_output=True, text=True).stdout
        where = os.path.join(d, "case.toml")
        with open(where, "w") as f:
            f.write(toml + "\n[output]\n" + toml_output)
    r = subprocess.run([SC3D, "--quiet", "--output", os.path.join(d, "data")] + args + [where],
                       capture_output=True, text=True)
    if r.returncode != 0:
        raise AssertionError(f"sc3d exited {r.returncode}: {r.stderr}")
    return d


def text_rows(path):
    """The data rows of a text file, as lists of tab fields."""
    with open(path) as f:
        return [l.rstrip("\n").split("\t") for l in f if l.strip() and not l.startswith("#")]


def step_blocks(path):
    """{step: rows} of a step-block file (the label is the step minus one)."""
    blocks, rows = {}, None
    with open(path) as f:
        for line in f:
            if line.startswith("#step: "):
                rows = blocks.setdefault(int(line[7:]) + 1, [])
            elif rows is not None and line.strip():
                rows.append(line.rstrip("\n").split("\t"))
    return blocks


def read_collection(path):
    """The DataSet elements of a .pvd: (timestep, part, file) in file order."""
    p = vtkXMLDataParser()
    p.SetFileName(path)
    assert p.Parse() == 1, f"{path}: not a VTK XML file"
    root = p.GetRootElement()
    assert root.GetName() == "VTKFile" and root.GetAttribute("type") == "Collection"
    col = root.FindNestedElementWithName("Collection")
    out = []
    for i in range(col.GetNumberOfNestedElements()):
        e = col.GetNestedElement(i)
        out.append((float(e.GetAttribute("timestep")), int(e.GetAttribute("part")),
                    e.GetAttribute("file")))
    return out


def read_grid(path):
    r = vtkXMLRectilinearGridReader()
    r.SetFileName(path)
    r.Update()
    assert r.GetErrorCode() == 0, f"{path}: VTK read error {r.GetErrorCode()}"
    return r.GetOutput()


def cell_array(grid, name):
    a = grid.GetCellData().GetArray(name)
    assert a is not None, f"no cell array {name}"
    v = vtk_to_numpy(a)
    return v.reshape(len(v), -1)


def coordinates(grid):
    return [vtk_to_numpy(c) for c in
            (grid.GetXCoordinates(), grid.GetYCoordinates(), grid.GetZCoordinates())]


def cell_centres(grid):
    """Centres of the cells, x fastest (an axis of one coordinate is a plane)."""
    mids = [(c[1:] + c[:-1]) / 2 if len(c) > 1 else c for c in coordinates(grid)]
    z, y, x = np.meshgrid(mids[2], mids[1], mids[0], indexing="ij")
    return np.stack([x.ravel(), y.ravel(), z.ravel()], axis=1)


def cell_volumes(grid):
    w = [np.diff(c) for c in coordinates(grid)]
    z, y, x = np.meshgrid(w[2], w[1], w[0], indexing="ij")
    return (x * y * z).ravel()


class VtkFiles(unittest.TestCase):
    def tearDown(self):
        if os.environ.get("SC3D_KEEP_SCRATCH") != "1":
            for d in getattr(self, "dirs", []):
                shutil.rmtree(d, ignore_errors=True)

    def run_sc3d(self, entries, args, toml_output=None, earlier=()):
        d = run_case(entries, args, toml_output, earlier)
        self.dirs = getattr(self, "dirs", []) + [d]
        return os.path.join(d, "data")

    def assert_printed(self, values, text, what):
        """Each VTK value prints as the text value of the same place."""
        values = np.asarray(values).reshape(len(text), -1)
        for n, (v, t) in enumerate(zip(values, text)):
            got = [g6(x) for x in v]
            self.assertEqual(got, list(t), f"{what}: cell {n}")

    def check_sample(self, data, step, blocks, nodes):
        """The sample grid of `step` against output3Dz and nodes.txt."""
        grid = read_grid(os.path.join(data, "vtk", "sample_%06d.vtr" % step))
        rows = blocks[step]
        xyz = coordinates(grid)
        self.assertEqual(grid.GetNumberOfCells(), len(rows))
        # Node coordinates: nodes.txt lists every node, x fastest.
        for a in range(3):
            self.assertEqual([g6(x) for x in xyz[a]], sorted(set(nodes[:, a]), key=float),
                             f"axis {a} nodes of step {step}")
        col = lambda a, b: [r[a - 1:b] for r in rows]  # columns a..b, 1-based
        self.assert_printed(cell_centres(grid), col(2, 4), "cell centres")
        self.assert_printed(cell_array(grid, "J"), col(9, 11), "J")
        self.assert_printed(cell_array(grid, "B"), col(22, 24), "B")
        self.assert_printed(cell_array(grid, "E"), col(31, 33), "E")
        self.assert_printed(cell_array(grid, "T"), col(25, 27), "T")
        self.assert_printed(cell_array(grid, "Jc"), col(13, 13), "Jc")
        self.assert_printed(cell_array(grid, "n"), col(15, 15), "n")
        loss = cell_array(grid, "loss density")[:, 0] * cell_volumes(grid)
        self.assert_printed(loss, col(34, 34), "loss density times volume")
        ratio = cell_array(grid, "|J|/Jc")[:, 0] * cell_array(grid, "Jc")[:, 0]
        self.assert_printed(ratio, col(12, 12), "|J|/Jc times Jc")
        return grid

    def check_collection(self, data, steps, parts):
        """run.pvd lists every part of every saved step at the time loss.txt gives it."""
        times = {int(r[0]): r[1] for r in text_rows(os.path.join(data, "loss.txt"))}
        entries = read_collection(os.path.join(data, "vtk", "run.pvd"))
        self.assertEqual([(e[1], e[2]) for e in entries],
                         [(p, "%s_%06d.vtr" % (name, s)) for s in steps
                          for p, name in enumerate(parts)])
        for t, _, f in entries:
            step = int(f[-10:-4])
            self.assertEqual("%.9g" % t, times[step], f"time of {f}")
            grid = read_grid(os.path.join(data, "vtk", f))
            self.assertEqual(grid.GetFieldData().GetArray("TIME").GetValue(0), t)

    def test_graded_mesh_with_box(self):
        # Graded x around a 3-cell linear strip; an observation box one cell
        # wide along y (a plane of cells); field files every second step.
        entries = {"Lx": 0.009, "Llx": 0.002, "ncxs": 6, "ncxl": 3, "ncy": 4, "ncz": 2,
                   "Lz": 0.002, "mesh": 2, "nscx": 0, "nscy": 2, "nscz": 2, "Jol": 1e5,
                   "plane": 1, "ncxp": 3, "ncyp": 1, "nczp": 2, "Lzp": 0.002, "step": 5}
        data = self.run_sc3d(entries, ["--vtk", "--save-every", "2"])
        self.check_collection(data, [2, 4, 5], ["sample", "box"])
        blocks = step_blocks(os.path.join(data, "output3Dz.txt"))
        self.assertEqual(sorted(blocks), [2, 4, 5], "the text files keep the saved steps")
        nodes = np.array([r[4:7] for r in text_rows(os.path.join(data, "nodes.txt"))])
        self.assertGreater(len(set(np.diff(sorted(set(nodes[:, 0].astype(float)))).round(12))),
                           1, "the x nodes are graded")
        plane = step_blocks(os.path.join(data, "output_plane.txt"))
        for step in (2, 4, 5):
            grid = self.check_sample(data, step, blocks, nodes)
            self.assertEqual(grid.GetDimensions(), (10, 5, 3))
            # The linear strip: ncxl cells after ncxs/2, bottom layer only.
            i = np.tile(np.arange(9), 4 * 2)
            k = np.repeat(np.arange(2), 9 * 4)
            want = ((i >= 3) & (i < 6) & (k == 0)).astype(np.uint8)
            np.testing.assert_array_equal(cell_array(grid, "material")[:, 0], want)
            box = read_grid(os.path.join(data, "vtk", "box_%06d.vtr" % step))
            self.assertEqual(box.GetDimensions(), (4, 1, 3))
            rows = plane[step]
            self.assert_printed(cell_centres(box), [r[1:4] for r in rows], "box centres")
            self.assert_printed(cell_array(box, "B_J"), [r[4:7] for r in rows], "box B_J")
            self.assert_printed(cell_array(box, "B"), [r[7:10] for r in rows], "box B")

    def test_tape_stack_from_toml(self):
        # Two tapes of one cell with a thicker gap layer (linear material):
        # the z nodes are not evenly spaced. VTK asked for by the [output] table.
        entries = {"shape": 4, "ntapes": 2, "nczt": 1, "ncz": 3, "dtape": 1e-6, "dgap": 3e-6,
                   "ncxs": 6, "ncy": 4, "Jol": 1e4, "nscz": 0, "step": 3}
        data = self.run_sc3d(entries, [], toml_output="vtk = true\nsave_every = 1\n")
        self.check_collection(data, [1, 2, 3], ["sample"])
        blocks = step_blocks(os.path.join(data, "output3Dz.txt"))
        nodes = np.array([r[4:7] for r in text_rows(os.path.join(data, "nodes.txt"))])
        for step in (1, 2, 3):
            grid = self.check_sample(data, step, blocks, nodes)
            z = coordinates(grid)[2]
            np.testing.assert_allclose(np.diff(z), [1e-6, 3e-6, 1e-6], rtol=1e-9)
            k = np.repeat(np.arange(3), 6 * 4)
            np.testing.assert_array_equal(cell_array(grid, "material")[:, 0],
                                          (k == 1).astype(np.uint8))

    def test_film_edge_potential(self):
        # A film: T lives on the z edges, one per node column, as point data Tz.
        # The grids of an earlier, longer run go; other files stay.
        entries = {"ncz": 1, "Lz": 1e-6, "nscz": 1, "step": 2}
        data = self.run_sc3d(entries, ["--vtk"], earlier=["sample_000099.vtr", "notes.txt"])
        self.assertEqual(sorted(os.listdir(os.path.join(data, "vtk"))),
                         ["notes.txt", "run.pvd", "sample_000001.vtr", "sample_000002.vtr"])
        blocks = step_blocks(os.path.join(data, "output3Dz.txt"))
        nodes = np.array([r[4:7] for r in text_rows(os.path.join(data, "nodes.txt"))])
        grid = self.check_sample(data, 2, blocks, nodes)
        tz = vtk_to_numpy(grid.GetPointData().GetArray("Tz")).reshape(2, 10, 10)
        np.testing.assert_array_equal(tz[0], tz[1])
        # The cell's T is the mean of its four z edges: the same sums, so
        # rounding alone (a few ulp of the largest T) separates the two.
        corners = (tz[0, :-1, :-1] + tz[0, 1:, :-1] + tz[0, :-1, 1:] + tz[0, 1:, 1:]) / 4
        cell_t = cell_array(grid, "T")[:, 2].reshape(9, 9)
        self.assertGreater(np.abs(cell_t).max(), 0)
        np.testing.assert_allclose(corners, cell_t, rtol=0, atol=1e-12 * np.abs(cell_t).max())


if __name__ == "__main__":
    SC3D, MAKE_INPUT = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
