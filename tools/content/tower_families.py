"""The tower families, read from the game's own table (Source/TD/World/TowerFamilies.def):
first-tier id, place on the build ring, sprite folder and interface icons. The content
keys everything else of a family (stats, colours, art, texts, sounds) by its folder."""
import collections
import os
import re

TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Source", "TD", "World",
                     "TowerFamilies.def")

TowerFamily = collections.namedtuple("TowerFamily", "id ring folder chain_icon icon100 icon200")

_ROW = re.compile(r'^TOWER_FAMILY\(\s*(\d+)\s*,\s*(\d+)\s*,\s*"([^"]+)"\s*,\s*"([^"]+)"\s*,\s*"([^"]+)"\s*,'
                  r'\s*"([^"]+)"\s*\)\s*$')


def read_table(path=TABLE):
    """The rows of the table, in its order."""
    families = []
    with open(path, encoding="utf-8") as table:
        for number, line in enumerate(table, 1):
            line = line.strip()
            if not line or line.startswith("//"):
                continue
            match = _ROW.match(line)
            if not match:
                raise ValueError(f"{path}:{number}: not a tower family row: {line}")
            tid, ring, folder, chain, icon100, icon200 = match.groups()
            families.append(TowerFamily(int(tid), int(ring), folder, chain, icon100, icon200))
    return families


FAMILIES = read_table()


def tier_ids(family):
    """The family's tier ids by levelid: its chain, then the two alternatives."""
    return [family.id, family.id + 1, family.id + 2, family.id + 100, family.id + 200]


def family_of(tid):
    """The family a tier id belongs to, or None."""
    for family in FAMILIES:
        if tid in tier_ids(family):
            return family
    return None
