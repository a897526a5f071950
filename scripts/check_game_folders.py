#!/usr/bin/env python3
"""Fails when two folders of the game include each other and are not allowed to.

Usage: check_game_folders.py [ROOT]   (ROOT holds Source/TD/; default: the repository)

A folder is one directly under Source/TD/; a file of folder A that includes
"Source/TD/B/..." makes A use B. The game is one library whose classes refer to each
other in circles the design prescribes, so some pairs of folders use each other; those
are named in ALLOWED_PAIRS. Any other pair fails, shown with one include each way, and
so does an allowed pair that no longer exists, so that the list only shrinks.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_include_cycles import read_edges  # noqa: E402  (one include reader for both checks)

# The pairs the design needs, each with its reason.
ALLOWED_PAIRS = {
    # The HUD opens every screen (HUDOpeners.cpp); screens are HUD windows.
    ("Hud", "Screens"),
    # The root board draws the HUD windows and holds the modal ones; the HUD reads the
    # game, its texts, configuration and progress.
    ("Hud", "Shell"),
    # The tutorial's buttons are HUD buttons and it blocks HUD parts; the HUD's dialog
    # that skips the tutorial stops it.
    ("Hud", "Tutorial"),
    # The level owns the HUD and tells it what changed; the HUD reads the level.
    ("Hud", "World"),
    # Screens read the level and the player's state; the level's command handler opens
    # the options dialog and the message box and asks the episode screen.
    ("Screens", "World"),
    # The root board owns the level; the level reads configuration, texts and progress.
    ("Shell", "World"),
    # Bullets and spells put effects on units; tower effects act on towers.
    ("Towers", "Units"),
    # The level owns towers, bullets, spells and drops; they read the level.
    ("Towers", "World"),
    # The level sends its events to the tutorial; the tutorial reads the level.
    ("Tutorial", "World"),
    # The level owns the units and their effects; units walk its paths and read its tables.
    ("Units", "World"),
}

def mutual_pairs(edges):
    """The pairs (a, b), a < b, of folders that include each other."""
    return sorted((a, b) for a in edges for b in edges[a] if a < b and a in edges.get(b, {}))


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    game = os.path.normpath(os.path.join(root, "Source", "TD"))
    if not os.path.isdir(game):
        print(f"check_game_folders: no Source/TD folder under '{root}'", file=sys.stderr)
        return 2
    edges = read_edges(game, "Source/TD", os.path.dirname(os.path.dirname(game)))
    pairs = mutual_pairs(edges)
    failed = False
    for a, b in pairs:
        if (a, b) in ALLOWED_PAIRS:
            continue
        failed = True
        print(f"Game folders include each other: {a}, {b}")
        print(f"  {a} -> {b}  ({edges[a][b]})")
        print(f"  {b} -> {a}  ({edges[b][a]})")
    for a, b in sorted(ALLOWED_PAIRS - set(pairs)):
        failed = True
        print(f"Game folders no longer include each other: {a}, {b} (take the pair out of ALLOWED_PAIRS)")
    print(f"check_game_folders: {len(pairs)} pairs of folders include each other")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
