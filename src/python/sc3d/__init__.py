"""sc3d from Python: build a case, run it, read its results.

    import sc3d
    case = sc3d.Case.template("block")       # or Case.from_toml(path),
                                             # Case.from_input(path), Case({...})
    case["Bamax"] = "20 mT"                  # named keys, units as in TOML
    res = sc3d.run(case, threads=4)          # output="run1": also the files
    res.summary["loss inductive Qi [J]"]     # the summary.json fields
    res.losses                               # loss.txt as a numpy table
    res.fields()["J"]                        # (ncx, ncy, ncz, 3)

Errors raise sc3d.ConfigError, sc3d.FileError or sc3d.NonFiniteError (all
sc3d.Error) with the message the command line prints after "sc3d: ".
Nothing is printed unless asked (progress=..., verbose=True).
"""

import difflib
import json
import math
import os
import tomllib

import numpy as np

from . import _sc3d
from ._sc3d import ConfigError, Error, FileError, NonFiniteError

__all__ = ["Case", "Simulation", "Result", "run", "load",
           "Error", "ConfigError", "FileError", "NonFiniteError"]

# name -> (type, SI unit, default text, meaning), in the table's order.
_ENTRIES = {e[0]: e[1:] for e in _sc3d.entries()}
_OUTPUT_KEYS = ("vtk", "save_every", "text_fields")


def _toml_value(v):
    """The TOML text of one scalar value."""
    if isinstance(v, (bool, np.bool_)):
        return "true" if v else "false"
    if isinstance(v, (int, np.integer)):
        return str(int(v))
    if isinstance(v, (float, np.floating)):
        v = float(v)
        if math.isnan(v):
            return "nan"
        if math.isinf(v):
            return "inf" if v > 0 else "-inf"
        return repr(v)  # the shortest text that reads back to the same double
    if isinstance(v, str):
        return json.dumps(v)  # a TOML basic string: the same escapes
    raise TypeError(f"a value of type {type(v).__name__} has no TOML form: "
                    "give a number, a bool or a string such as \"20 mT\"")


class Case:
    """A configuration by named keys: the entries of the configuration table
    (units as in TOML: a number in SI units or a string "50 mT"), and the
    result-file settings of the [output] table in case.output."""

    def __init__(self, entries=None, *, name="case.toml"):
        self._values = {}
        self.output = {}
        self.name = name
        self._source = None  # (name, text) of an unchanged file or template
        for k, v in (entries or {}).items():
            if k == "output":
                self.output.update(v)
            else:
                self[k] = v

    # ---- making one ----
    @classmethod
    def from_toml(cls, path):
        """The TOML configuration file `path`, read and checked as a run would."""
        return cls._from_text(os.fspath(path), _read(path))

    @classmethod
    def from_input(cls, path):
        """The positional configuration file `path` (input.txt)."""
        return cls._from_text(os.fspath(path), _read(path))

    @classmethod
    def template(cls, name):
        """The starting configuration `name` (as sc3d --template NAME)."""
        return cls._from_text(name + ".toml", _sc3d.template_text(name))

    @classmethod
    def _from_text(cls, name, text):
        parsed = tomllib.loads(_sc3d.to_toml(name, text))  # raises the run's ConfigError
        case = cls(name=name if name.endswith(".toml") else name + ".toml")
        case.output = dict(parsed.pop("output", {}))
        case._values = {k: parsed[k] for k in _ENTRIES if k in parsed}
        case._source = (name, text, dict(case.output))
        return case

    # ---- the entries ----
    def __setitem__(self, key, value):
        if key not in _ENTRIES:
            near = difflib.get_close_matches(key, _ENTRIES, n=1)
            hint = f'; did you mean "{near[0]}"?' if near else \
                "; the keys are the entry names of the configuration table"
            raise ConfigError(f'{self.name}: unknown key "{key}"{hint}')
        _toml_value(value)  # a type error now rather than at the run
        self._values[key] = value
        self._source = None

    def __getitem__(self, key):
        if key in self._values:
            return self._values[key]
        if key not in _ENTRIES:
            raise KeyError(key)
        kind, _, default, _ = _ENTRIES[key]
        return float(default) if kind == "real" else int(float(default))

    def __contains__(self, key):
        return key in _ENTRIES

    def update(self, entries):
        """Sets every key of the dict `entries`."""
        for k, v in dict(entries).items():
            self[k] = v

    def keys(self):
        return list(_ENTRIES)

    def items(self):
        return [(k, self[k]) for k in _ENTRIES]

    def copy(self):
        c = Case(name=self.name)
        c._values = dict(self._values)
        c.output = dict(self.output)
        c._source = self._source
        return c

    def to_toml(self):
        """The case as a TOML file's text."""
        lines = [f"{k} = {_toml_value(v)}" for k, v in self._values.items()]
        if self.output:
            lines.append("\n[output]")
            lines += [f"{k} = {_toml_value(v)}" for k, v in self.output.items()]
        return "\n".join(lines) + "\n"

    def _text(self):
        """(name, text) for the library: the file itself while unchanged, so
        that messages give its lines."""
        if self._source and self.output == self._source[2]:
            return self._source[:2]
        return (self.name, self.to_toml())

    def check(self, verbose=False):
        """The sizes and estimates of sc3d --check, as a text; raises
        ConfigError for an unusable case."""
        text, warnings = _sc3d.check(*self._text())
        if verbose:
            print(warnings + text, end="")
        return text

    def __repr__(self):
        given = ", ".join(f"{k}={v!r}" for k, v in self._values.items())
        return f"Case({self.name!r}: {given})"


def _read(path):
    try:
        with open(path, encoding="utf-8", errors="surrogateescape") as f:
            return f.read()
    except OSError as e:
        raise ConfigError(f"{os.fspath(path)}: cannot read the configuration: "
                          f"{e.strerror}") from None


def _case_of(case):
    if isinstance(case, Case):
        return case
    if isinstance(case, dict):
        return Case(case)
    if isinstance(case, (str, os.PathLike)):
        p = os.fspath(case)
        return Case.from_toml(p) if p.endswith(".toml") else Case.from_input(p)
    raise TypeError("a case is an sc3d.Case, a dict of entries or a configuration path")


class Result:
    """The results of a run: summary (dict of the summary.json fields), losses
    (the rows of loss.txt), warnings (the lines the run warned), fields()."""

    def __init__(self, summary, losses, warnings, fields, output=None):
        self.summary = summary
        self.losses = losses
        self.warnings = warnings
        self._fields = fields
        self.output = output

    def fields(self):
        """The cell values of the last step: "J", "E", "B" of shape
        (ncx, ncy, ncz, 3); "Jc", "n", "loss" (E.J density [W/m^3]) and the
        cell centres "x", "y", "z" of shape (ncx, ncy, ncz)."""
        f = self._fields
        return f() if callable(f) else f

    def __repr__(self):
        return f"Result({self.summary.get('status')!r}, {self.summary.get('grid')})"


class Simulation:
    """A case step by step: step(), done, fields(), summary, losses."""

    def __init__(self, case, threads=None, output=None, verbose=False, reference=False):
        case = _case_of(case)
        name, text = case._text()
        self.case = case
        self.output = None if output is None else os.fspath(output)
        self._sim = _sc3d.Simulation(name, text, self.output, int(threads or 0),
                                     bool(verbose), bool(reference))

    def step(self):
        """One time step (the interpreter is free meanwhile); Ctrl-C ends the
        run after the step with KeyboardInterrupt."""
        if self._sim.done:
            raise RuntimeError("the simulation is over: no step left")
        self._sim.step()

    def run(self, progress=None):
        """The steps left; progress(summary) after each one. Returns a Result."""
        try:
            while not self._sim.done:
                self._sim.step()
                if progress is not None:
                    progress(self.summary)
        except KeyboardInterrupt:
            self._sim.interrupt()
            raise
        return self.result()

    @property
    def done(self):
        return self._sim.done

    @property
    def current_step(self):
        """The step last done (0 before the first)."""
        return self._sim.current_step

    @property
    def steps(self):
        """(first, last) step of the run."""
        return (self._sim.first_step, self._sim.last_step)

    @property
    def summary(self):
        return json.loads(self._sim.summary_json())

    @property
    def losses(self):
        return self._sim.losses()

    @property
    def warnings(self):
        return self._sim.warnings().splitlines()

    def fields(self):
        return self._sim.fields()

    def result(self):
        return Result(self.summary, self.losses, self.warnings, self._sim.fields(), self.output)


def run(case, threads=None, output=None, progress=None, verbose=False, reference=False):
    """Runs `case` (a Case, a dict of entries or a configuration path) whole.
    output: a folder for the result files as the command line writes them,
    or None for none at all; threads: in place of the configured count (the
    results do not depend on it); progress: called with the summary after
    each step; verbose: the command line's console lines."""
    sim = Simulation(case, threads=threads, output=output, verbose=verbose,
                     reference=reference)
    return sim.run(progress)


# ---- a finished run folder ----

def _numbers(path):
    """The rows of numbers of a text file, comment and blank lines skipped;
    shorter rows padded with NaN."""
    rows = []
    with open(path) as f:
        for line in f:
            s = line.split()
            if not s or line.lstrip().startswith("#"):
                continue
            rows.append([float(x) for x in s])
    width = max((len(r) for r in rows), default=0)
    return np.array([r + [math.nan] * (width - len(r)) for r in rows]).reshape(len(rows), width)


def _last_block(path):
    """The rows of the last "#step:" block of output3Dz.txt."""
    with open(path) as f:
        text = f.read()
    p = text.rfind("#step:")
    if p < 0:
        raise FileError(f"{path}: no step in the file")
    rows = [[float(x) for x in l.split()] for l in text[p:].splitlines()[1:] if l.strip()]
    return np.array(rows)


def _node_planes(path, axis, n):
    """The n + 1 node coordinates along `axis` from nodes.txt."""
    nodes = _numbers(path)
    return np.unique(nodes[:, 4 + axis])[: n + 1]


def load(folder):
    """The results of a finished run folder (the data/ folder of the command
    line, or the output= of run): summary.json, loss.txt and, from the last
    saved step of output3Dz.txt, the cell fields (9 significant digits as
    written)."""
    folder = os.fspath(folder)
    try:
        with open(os.path.join(folder, "summary.json")) as f:
            summary = json.load(f)
        losses = _numbers(os.path.join(folder, "loss.txt"))
    except OSError as e:
        raise FileError(f"{folder}: not a run folder: {e.filename}: {e.strerror}") from None

    def fields():
        ncx, ncy, ncz = summary["grid"]
        rows = _last_block(os.path.join(folder, "output3Dz.txt"))
        order = np.argsort(rows[:, 0], kind="stable")  # cell n = i + ncx (j + ncy k)
        rows = rows[order]

        def cells(col):  # 1-based column -> (ncx, ncy, ncz)
            return rows[:, col - 1].reshape(ncz, ncy, ncx).transpose(2, 1, 0).copy()

        def vec(col):
            return np.stack([cells(col + q) for q in range(3)], axis=-1)

        size = [np.diff(_node_planes(os.path.join(folder, "nodes.txt"), a, n))
                for a, n in enumerate((ncx, ncy, ncz))]
        vol = size[0][:, None, None] * size[1][None, :, None] * size[2][None, None, :]
        return {"x": cells(2), "y": cells(3), "z": cells(4), "J": vec(9), "E": vec(31),
                "B": vec(22), "Jc": cells(13), "n": cells(15), "loss": cells(34) / vol}

    return Result(summary, losses, [], fields, folder)
