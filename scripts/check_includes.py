#!/usr/bin/env python3
"""Checks that includes only point down the layers.

Layers, top to bottom: app -> game -> ads -> services -> engine. A file may include its own
layer and the layers below it. Inside engine/ the folders form a graph of their own: no two
folders may reach each other through their includes (no cycles). Tests follow the layer they
test: tests/<layer>/ is held to that layer, and the engine-only helpers in tests/support/ to
the engine.

Usage: check_includes.py [ROOT]   (ROOT defaults to the repository holding this script)
Exit status 0 when every include is allowed, 1 with one line per fault otherwise.
"""
import os
import re
import sys

LAYERS = ["engine", "services", "ads", "game", "app"]  # bottom first
RANK = {name: i for i, name in enumerate(LAYERS)}
# The engine's folders, bottom first; a folder includes only folders before it. A folder missing
# here is still held to "no cycles" through the folder graph.
ENGINE_FOLDERS = ["core", "tween", "storage", "net", "audio", "render", "input", "ui", "anim",
                  "scratch", "platform"]
FOLDER_RANK = {name: i for i, name in enumerate(ENGINE_FOLDERS)}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_EXT = (".h", ".hpp", ".cpp", ".cc", ".inl")


def layer_of(rel):
    """The layer a repository path is held to, or None when no rule applies."""
    parts = rel.split("/")
    if parts[0] in RANK:
        return parts[0]
    if parts[0] == "tests" and len(parts) > 1:
        if parts[1] in RANK:
            return parts[1]
        if parts[1] == "support":
            return "game" if len(parts) > 2 and parts[2] == "game" else "engine"
    return None


def include_layer(inc):
    parts = inc.split("/")
    if parts[0] in RANK:
        return parts[0]
    if parts[0] == "tests" and len(parts) > 1 and parts[1] == "support":
        return "game" if len(parts) > 2 and parts[2] == "game" else "engine"
    return None


def engine_folder(rel):
    parts = rel.split("/")
    if len(parts) > 2 and parts[0] == "engine":
        return parts[1]
    return None


def scan(root):
    """Yields (file, line number, include) for every quoted include under the checked folders."""
    for top in LAYERS + ["tests"]:
        base = os.path.join(root, top)
        for dirpath, dirnames, filenames in os.walk(base):
            dirnames.sort()
            for name in sorted(filenames):
                if not name.endswith(SOURCE_EXT):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, root).replace(os.sep, "/")
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if m:
                            yield rel, number, m.group(1)


def strongly_connected(graph):
    """Tarjan's algorithm; returns the components with more than one folder."""
    index, low, stack, on, out = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in sorted(graph.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            comp = set()
            while True:
                w = stack.pop()
                on.discard(w)
                comp.add(w)
                if w == v:
                    break
            if len(comp) > 1:
                out.append(comp)

    for v in sorted(graph):
        if v not in index:
            visit(v)
    return out


def check(root):
    faults = []
    edges = {}  # engine folder -> {folder: [(file, line, include)]}
    for rel, number, inc in scan(root):
        own, target = layer_of(rel), include_layer(inc)
        if own and target and RANK[target] > RANK[own]:
            faults.append(f"{rel}:{number}: includes \"{inc}\": {own} may not include {target} "
                          f"(layers point down: app -> game -> ads -> services -> engine)")
        src, dst = engine_folder(rel), engine_folder(inc)
        if src and dst and src != dst:
            if src in FOLDER_RANK and dst in FOLDER_RANK:
                if FOLDER_RANK[dst] > FOLDER_RANK[src]:
                    faults.append(f"{rel}:{number}: includes \"{inc}\": engine/{src} may not include "
                                  f"engine/{dst} (engine folders point down: "
                                  f"{' -> '.join(reversed(ENGINE_FOLDERS))})")
            else:
                edges.setdefault(src, {}).setdefault(dst, []).append((rel, number, inc))
    graph = {src: set(dsts) for src, dsts in edges.items()}
    for comp in strongly_connected(graph):
        cycle = ", ".join(f"engine/{c}" for c in sorted(comp))
        for src in sorted(comp):
            for dst in sorted(edges[src]):
                if dst not in comp:
                    continue
                for rel, number, inc in edges[src][dst]:
                    faults.append(f"{rel}:{number}: includes \"{inc}\": engine/{src} and engine/{dst} "
                                  f"reach each other (engine folders must not form a cycle: {cycle})")
    return faults


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    faults = check(root)
    for f in faults:
        print(f)
    if faults:
        print(f"{len(faults)} include(s) point the wrong way", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
