#!/usr/bin/env python3
"""Fails when Core's modules include each other in a cycle.

Usage: check_include_cycles.py [ROOT]   (ROOT holds Core/; default: the repository)

A module is a folder directly under Core/; a file of module A that includes
"Core/B/..." makes A depend on B. Every group of modules that reach each other is a
cycle, reported with one include that makes each of its edges.
"""
import os
import re
import sys

# Groups of modules allowed to include each other: none, so any cycle fails.
KNOWN_CYCLES = []

SOURCES = (".h", ".hpp", ".cpp", ".c", ".inl")


def read_edges(top, prefix="Core", root=None):
    """{folder: {used folder: 'file:line' of the first include that uses it}} for the
    folders directly under `top`, which includes name as "<prefix>/<folder>/"; the
    places are given relative to `root` (default: the folder holding `top`)."""
    include = re.compile(r'^\s*#\s*include\s*"' + re.escape(prefix) + r'/([A-Za-z0-9_]+)/')
    root = root or os.path.dirname(top)
    edges = {}
    for folder in sorted(os.listdir(top)):
        path = os.path.join(top, folder)
        if not os.path.isdir(path):
            continue
        uses = edges.setdefault(folder, {})
        for walked, _, files in sorted(os.walk(path)):
            for name in sorted(files):
                if not name.endswith(SOURCES):
                    continue
                source_path = os.path.join(walked, name)
                with open(source_path, encoding="utf-8", errors="replace") as source:
                    for number, line in enumerate(source, 1):
                        found = include.match(line)
                        if found and found.group(1) != folder:
                            uses.setdefault(found.group(1), f"{os.path.relpath(source_path, root)}:{number}")
    return edges


def strongly_connected(edges):
    """The groups of two or more modules that reach each other (Tarjan)."""
    index, low, stack, on_stack, groups = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for nxt in edges.get(node, {}):
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            group = set()
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.add(member)
                if member == node:
                    break
            if len(group) > 1:
                groups.append(group)

    for node in sorted(edges):
        if node not in index:
            visit(node)
    return groups


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    core = os.path.join(root, "Core")
    if not os.path.isdir(core):
        print(f"check_include_cycles: no Core folder under '{root}'", file=sys.stderr)
        return 2
    edges = read_edges(core)
    failed = False
    for group in strongly_connected(edges):
        if group in KNOWN_CYCLES:
            continue
        failed = True
        print("Core modules include each other in a cycle: " + ", ".join(sorted(group)))
        for module in sorted(group):
            for need, where in sorted(edges[module].items()):
                if need in group:
                    print(f"  {module} -> {need}  ({where})")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
