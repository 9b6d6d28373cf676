#!/usr/bin/env python3
"""The include graph of src/ runs one way: each layer includes only itself and the layers before
it (docs/architecture.md), the core never includes a gui or app header, and no header includes
itself through others. Usage: check_include_layers.py SRC_DIR"""
import os
import re
import sys

LAYERS = ["platform", "model", "engine", "fileprops", "editor", "viewwin", "mainwin", "gui", "app"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def read_graph(src):
    graph = {}
    for folder, _, names in os.walk(src):
        for name in names:
            if name.endswith((".h", ".cpp")):
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    graph[os.path.relpath(path, src)] = INCLUDE.findall(f.read())
    return graph


def layer_faults(graph):
    faults = []
    for file, includes in sorted(graph.items()):
        own = file.split(os.sep)[0]
        if own not in LAYERS:
            faults.append(f"{file}: in no layer")
            continue
        for inc in includes:
            other = inc.split("/")[0]
            if inc not in graph or other not in LAYERS:
                continue  # a system or test header
            if LAYERS.index(other) > LAYERS.index(own):
                faults.append(f"{file} includes {inc}: {own} comes before {other}")
    return faults


def cycles(graph):
    found, state = [], {}

    def visit(node, stack):
        state[node] = "open"
        stack.append(node)
        for nxt in graph.get(node, []):
            if nxt not in graph:
                continue
            if state.get(nxt) == "open":
                found.append(" -> ".join(stack[stack.index(nxt):] + [nxt]))
            elif nxt not in state:
                visit(nxt, stack)
        stack.pop()
        state[node] = "done"

    for node in sorted(graph):
        if node not in state:
            visit(node, [])
    return sorted(set(found))


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    graph = read_graph(sys.argv[1])
    if not graph:
        print(f"no sources below {sys.argv[1]}", file=sys.stderr)
        return 1
    faults = layer_faults(graph) + [f"include cycle: {c}" for c in cycles(graph)]
    for fault in faults:
        print(fault, file=sys.stderr)
    print(f"{len(graph)} files, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
