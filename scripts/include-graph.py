#!/usr/bin/env python3
"""Checks the folders of src/ against their layering by their #include lines.

Each folder may include only folders below it (the ranks below); folders of one rank may
include each other only where a pair is listed as allowed, and no cycle between folders is
allowed. Prints every offending include and exits 1 when there is one; with --graph prints
the folder graph with include counts.
"""
import os
import re
import sys
from collections import defaultdict

# Lower ranks first, as the folders' libraries link. A folder may include its own rank only
# through ALLOWED.
RANKS = [
    ["platform"],
    ["db"],
    ["data"],
    ["excel"],
    ["store", "widgets", "hin"],
    ["formats", "print", "masters"],
    ["formatsui", "printui"],
    ["lists", "editor"],
    ["shell"],
    ["guide"],
    ["app"],
]
ALLOWED = set()
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z]+)/[^"]+"')


def rank_of(folder):
    for i, names in enumerate(RANKS):
        if folder in names:
            return i
    return None


def main(argv):
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
    edges = defaultdict(list)  # (from, to) -> ["file:line"]
    for folder in sorted(os.listdir(root)):
        path = os.path.join(root, folder)
        if not os.path.isdir(path):
            continue
        for name in sorted(os.listdir(path)):
            if not name.endswith((".h", ".cpp")):
                continue
            with open(os.path.join(path, name), encoding="utf-8") as f:
                for n, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if m and m.group(1) != folder and os.path.isdir(os.path.join(root, m.group(1))):
                        edges[(folder, m.group(1))].append(f"src/{folder}/{name}:{n}")

    bad = []
    for (a, b), where in sorted(edges.items()):
        ra, rb = rank_of(a), rank_of(b)
        if ra is None or rb is None:
            bad.append((a, b, where, "folder without a rank"))
        elif rb > ra or (rb == ra and (a, b) not in ALLOWED):
            bad.append((a, b, where, "upward" if rb > ra else "across"))

    # Cycles between folders, whatever the ranks say.
    graph = defaultdict(set)
    for a, b in edges:
        graph[a].add(b)
    cycles = []
    state = {}

    def visit(node, stack):
        state[node] = 1
        stack.append(node)
        for nxt in sorted(graph[node]):
            if state.get(nxt) == 1:
                cycles.append(stack[stack.index(nxt):] + [nxt])
            elif nxt not in state:
                visit(nxt, stack)
        stack.pop()
        state[node] = 2

    for node in sorted(graph):
        if node not in state:
            visit(node, [])

    if "--graph" in argv:
        for (a, b), where in sorted(edges.items()):
            print(f"{a} -> {b}: {len(where)}")
    for a, b, where, why in bad:
        print(f"{why}: {a} -> {b} ({len(where)}): " + ", ".join(where[:5]))
    for c in cycles:
        print("cycle: " + " -> ".join(c))
    return 1 if bad or cycles else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
