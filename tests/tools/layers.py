#!/usr/bin/python3
"""The include rules of the source tree, checked by ctest.

The folders of src/ are layers, each built as a library linked only to the
one below it: kernels <- grid <- matrices <- solver <- output <- driver.
This check fails, naming the file and the line, when
  - a file includes a header of a layer above its own, or
  - headers include each other round in a circle, or
  - a file of output/ includes the layered state (output/output_model.h,
    solver/solver_model.h): the result files read the state's parts through
    output/run_view.h, each const; only the results computed before the
    files (step_results.cpp) and the view's maker (run_view.cpp) see it.
A call back up a layer does not link (the libraries' order), so with the
first rule no circle of calls runs through two folders either.
Usage: layers.py [source root]   (default: the src/ beside this file's tests/)
"""
import os
import re
import sys

LAYERS = ["kernels", "grid", "matrices", "solver", "output", "driver"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
# The headers of the whole layered state, and the files of output/ that may
# include them.
STATE_HEADERS = {"output/output_model.h", "solver/solver_model.h"}
STATE_READERS = {"output/output_model.h", "output/step_results.cpp", "output/run_view.cpp"}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "src")
    root = os.path.abspath(root)
    faults = []
    graph = {}
    for folder, _, names in os.walk(root):
        for name in sorted(names):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.relpath(os.path.join(folder, name), root)
            layer = path.split(os.sep)[0] if os.sep in path else None
            # main.cpp sits above every layer.
            rank = LAYERS.index(layer) if layer in LAYERS else len(LAYERS)
            with open(os.path.join(root, path), encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = m.group(1)
                    to = target.split("/")[0]
                    if to in LAYERS and LAYERS.index(to) > rank:
                        faults.append(f"src/{path}:{number}: includes {target}, a header of "
                                      f"{to}/, which is above {layer}/ (expected a layer at or "
                                      f"below {layer}/: {' <- '.join(LAYERS[:rank + 1])})")
                    unix = path.replace(os.sep, "/")
                    if (layer == "output" and target in STATE_HEADERS
                            and unix not in STATE_READERS):
                        faults.append(f"src/{path}:{number}: includes {target}, the whole "
                                      f"state; a result file reads its parts through "
                                      f"output/run_view.h (expected only "
                                      f"{', '.join(sorted(STATE_READERS))} to include it)")
                    if os.path.exists(os.path.join(root, target)):
                        graph.setdefault(path, set()).add(target)
    # Circles of files: a depth-first search that reports each back edge.
    state = {}
    def visit(u, trail):
        state[u] = 1
        trail.append(u)
        for v in sorted(graph.get(u, ())):
            if state.get(v) == 1:
                circle = trail[trail.index(v):] + [v]
                faults.append("include circle: " + " -> ".join(circle))
            elif v not in state:
                visit(v, trail)
        trail.pop()
        state[u] = 2
    for u in sorted(graph):
        if u not in state:
            visit(u, [])
    for f in faults:
        print(f)
    if faults:
        print(f"{len(faults)} include fault(s)")
        return 1
    print(f"includes follow the layers {' <- '.join(LAYERS)}, no circles ({len(graph)} files)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
