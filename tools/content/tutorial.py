"""The scripted tutorial of the first level: "td/tutorial.xml", the overlay pictures of
its steps in the layered folder "td/data/tutorial" (one group per step: a panel and an
arrow as pictures, the text as a placeholder layer without a picture), the skip
button "td/data/tutorial/skip" and the texts. Also the unlock message "td/data/message"
that announces a level's towers and spells, with an icon per item in its "icons" group.

The steps teach level 1 in order: build a tower on the first spot, upgrade it, call
the next wave early, cast a spell, collect a crystal drop, and buy a spell's recharge.
"""
import os
import xml.etree.ElementTree as ET
from xml.sax.saxutils import quoteattr

import drops
import screens_hud
import shell
import spells
import tower_families
from screen_docs import veiled
from style import PALETTE, Canvas, text_width, write_layers

PANEL_W, PANEL_H = 560, 124

# The centre of the HUD's first spell place, where the level's first spell stands.
FIRST_SPELL = (screens_hud.spell_places()[0] + screens_hud.SPELL_SIZE // 2,
               screens_hud.SPELL_Y + screens_hud.SPELL_SIZE // 2)

# The wave button, pointed at from the right with the arrow's top level with the
# button's (28 is half the arrow's height): from above it would cover the countdown
# drawn over the button.
_WAVE_X, _WAVE_Y, _WAVE_W, _WAVE_H = screens_hud.WAVE_HINT
WAVE_BUTTON_SIDE = ("side", (_WAVE_X, _WAVE_Y - _WAVE_H // 2 + 28))

# The gold the upgrade step gives, so that the first upgrade can be paid.
UPGRADE_GIFT = 60

# (id, folder, activate, complete, text key, text, target or None, cmds, onComplete)
# A target is where the arrow points: "spot" (the level's first build spot, from
# above), "spot-side" (the same spot from the right, clear of the tower menu's items
# above and below it), (x, y) (from above, or from below near the top), or
# ("side", (x, y)) (from the right, its tip 40 units right of the point).
STEPS = [
    # After the level's unlock message, which the panel would otherwise cover.
    (0, "build", "unlock_window_close", "tower_built", "tutorial_build",
     "Click the marked spot and choose a tower to build.", "spot",
     [("spot", 0), ("blockUI", 2), ("pause", 1)], [("spot", -1), ("blockUI", 0)]),
    # The game stands still while the first tower is built and upgraded and until the
    # next wave is called, so that wave cannot come by itself and take away the button
    # the wave step asks for. The player may let the game run, but neither call the wave
    # nor cast before that step: the game would then stand still on a wave step whose
    # button is gone. The upgrade is the next tower's picture above the tower.
    (1, "upgrade", "tower_built", "tower_upgraded", "tutorial_upgrade",
     "Here are %d gold! Click your tower, then the tower above it, to upgrade it." % UPGRADE_GIFT,
     "spot-side", [("spot", 0), ("blockUI", 1), ("addMoney", UPGRADE_GIFT)], [("spot", -1), ("blockUI", 0)]),
    (2, "wave", "tower_upgraded", "wave_forced", "tutorial_wave",
     "Call the next wave early with the button below for bonus gold.", WAVE_BUTTON_SIDE,
     [("blockUI", 3)], [("blockUI", 0), ("resetSpell", 1), ("pause", 0)]),
    # The sure crystal comes after the cast: one that fell before would bring the
    # recharge step while the spell, never used, shows no price.
    (3, "spell", "wave_forced", "spell_casted", "tutorial_spell",
     "Pick a spell below, then click on the enemies to cast it.", FIRST_SPELL,
     [("resetSpell", 1)], [("dropChanceOverride", 1)]),
    (4, "drop", "gem_dropped", "gem_collected", "tutorial_drop",
     "A crystal fell! Click it before it fades to collect gems.", None,
     [], [("dropChanceOverride", 0), ("addGems", 5)]),
    # With the crystal's gems in hand: the number over a recharging spell, which the
    # arrow points at, is its price.
    (6, "recharge", "gem_collected", "spell_casted", "tutorial_recharge",
     "A used spell shows its gem price: click it to pay, then cast it again.",
     (FIRST_SPELL[0], FIRST_SPELL[1] - 44), [], []),
]

TEXTS = [(key, text) for _id, _f, _a, _c, key, text, _t, _cmds, _done in STEPS] + [
    ("tutorial_skip_label", "Skip"),
]
# The strings file is written by the shell module's turn, so the texts join at import.
shell.add_texts(TEXTS)


def _level_spots(out_dir):
    """The build spots of level 1, in file order (its index 0 is the spot named "#0")."""
    path = os.path.join(out_dir, "td", "levels_normal", "level_01_01.xml")
    try:
        spots = [(float(s.get("x")), float(s.get("y"))) for s in ET.parse(path).getroot().iterfind("spots/spot")]
    except (OSError, ET.ParseError, TypeError, ValueError):
        spots = []
    return spots or [(512.0, 384.0)]


def _panel():
    c = Canvas(PANEL_W, PANEL_H)
    c.rounded_box((4, 4, PANEL_W - 4, PANEL_H - 4), radius=18, fill=PALETTE["panel_dark"],
                  outline=PALETTE["parchment_dark"], width=3, shadow=True)
    c.highlight((4, 4, PANEL_W - 4, PANEL_H // 2), radius=18, strength=25)
    return c


ARROW_DOWN_SIZE = (56, 72)
ARROW_LEFT_SIZE = (72, 56)


def _arrow(down):
    c = Canvas(*ARROW_DOWN_SIZE)
    if down:
        points = [(18, 4), (38, 4), (38, 36), (52, 36), (28, 68), (4, 36), (18, 36)]
    else:
        points = [(28, 4), (52, 36), (38, 36), (38, 68), (18, 68), (18, 36), (4, 36)]
    c.polygon(points, fill=PALETTE["gold"], shadow=True)
    return c


def _arrow_left():
    c = Canvas(*ARROW_LEFT_SIZE)
    c.polygon([(4, 28), (36, 4), (36, 18), (68, 18), (68, 38), (36, 38), (36, 52)], fill=PALETTE["gold"],
              shadow=True)
    return c


# Where the crystal of the drop step lies: the game puts every crystal dropped under the
# tutorial's override there. The panel keeps clear of the crystal's picture, which
# stands on its foot there, and a little room around it.
DROP_PLACE = (200, 200)
DROP_BOX = (DROP_PLACE[0] - drops.ANCHOR[0] - 8, DROP_PLACE[1] - drops.ANCHOR[1] - 8, drops.SIZE[0] + 16,
            drops.SIZE[1] + 16)
# The panel's places, by preference: the top of the map, its bottom, and its middle
# (over the road the units walk) only when neither edge will do.
PANEL_YS = (90, 520, 300)
# How far around a spot its tower's menu reaches, with the prices over its items.
MENU_REACH = 120
# A build spot's picture, around the spot.
SPOT_BOX = (-36, -26, 72, 52)


def _overlap(a, b):
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


def _spot_boxes(spots):
    dx, dy, w, h = SPOT_BOX
    return [(x + dx, y + dy, w, h) for x, y in spots]


def _step_places(target, spots, keep_crystal=False):
    """Where one step's overlay goes, in screen coordinates: [(picture, x, y, w, h)],
    the picture "panel", "arrow_down", "arrow_up" or "arrow_left". The panel never
    covers what the step points at (with the tower menu around a spot, and the arrow);
    at an edge of the map it covers as few build spots as it can."""
    on_spot = target in ("spot", "spot-side")
    side = target == "spot-side"
    if isinstance(target, tuple) and target[0] == "side":
        side, target = True, target[1]
    if on_spot:
        target = spots[0]
    arrows, keep = [], []
    if side:
        # Right of the tower, its tip 40 units from the spot's centre.
        arrows.append(("arrow_left", int(target[0]) + 40, int(target[1]) - 28) + ARROW_LEFT_SIZE)
    elif target is not None:
        tx, ty = int(target[0]), int(target[1])
        if ty - 40 - 72 >= 64:  # the arrow hangs above the target, pointing down
            arrows.append(("arrow_down", tx - 28, ty - 40 - 72) + ARROW_DOWN_SIZE)
        else:
            arrows.append(("arrow_up", tx - 28, ty + 40) + ARROW_DOWN_SIZE)
    if target is not None:
        reach = MENU_REACH if on_spot else 40
        keep.append((target[0] - reach, target[1] - reach, 2 * reach, 2 * reach))
    if keep_crystal:
        keep.append(DROP_BOX)
    keep += [place[1:] for place in arrows]
    panel_x = (1024 - PANEL_W) // 2
    spot_boxes = _spot_boxes(spots)
    choices = [(order == 2, sum(_overlap((panel_x, y, PANEL_W, PANEL_H), b) for b in spot_boxes), order, y)
               for order, y in enumerate(PANEL_YS)
               if not any(_overlap((panel_x, y, PANEL_W, PANEL_H), k) for k in keep)]
    if not choices:
        raise ValueError("a step's panel has no place clear of what it points at")
    return [("panel", panel_x, min(choices)[3], PANEL_W, PANEL_H)] + arrows


def _steps_places(spots):
    """(folder, places) of every step on the first level with these build spots."""
    return [(name, _step_places(target, spots, keep_crystal=name == "drop"))
            for _id, name, _a, _c, _k, _t, target, _cmds, _done in STEPS]


def hint_covers_a_spot(spots):
    """True when a picture of a step's overlay would lie over one of these build spots
    of the first level: a hint never hides a spot the player may build on, the one it
    points at least."""
    boxes = _spot_boxes(spots)
    return any(_overlap(place[1:], box) for _name, places in _steps_places(spots) for place in places
               for box in boxes)


def _write_overlays(folder, spots):
    if hint_covers_a_spot(spots):
        raise ValueError("a tutorial hint covers a build spot of the first level")
    pictures = {"panel": _panel, "arrow_down": lambda: _arrow(True), "arrow_up": lambda: _arrow(False),
                "arrow_left": _arrow_left}
    layers, places = [], []
    for name, step in _steps_places(spots):
        layers += [(name + ("/panel" if kind == "panel" else "/arrow"), pictures[kind](), x, y)
                   for kind, x, y, _w, _h in step]
        _kind, x, y, w, h = step[0]
        places.append((name + "/text", x + 24, y + 12, w - 48, h - 24))
    _write_with_places(folder, layers, places)


def _write_with_places(folder, layers, places):
    """A layered folder whose text places are layers without a picture."""
    write_layers(folder, layers)
    path = os.path.join(folder, "layers.xml")
    with open(path, encoding="utf-8") as f:
        lines = f.read().rstrip("\n").split("\n")
    assert lines[-1] == "</Layers>"
    extra = ['  <Layer name=%s x="%d" y="%d" width="%d" height="%d" opacity="255" ind="%d"/>'
             % (quoteattr(name), x, y, w, h, len(layers) + i) for i, (name, x, y, w, h) in enumerate(places)]
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines[:-1] + extra + ["</Layers>"]) + "\n")


def _skip_button(size, hover):
    w, h = size
    c = Canvas(w, h)
    fill = PALETTE["gold"] if hover else PALETTE["panel_light"]
    c.rounded_box((3, 3, w - 3, h - 3), radius=14, fill=fill, shadow=True)
    c.highlight((3, 3, w - 3, h // 2), radius=14, strength=50 if hover else 30)
    return c


def _write_skip(folder):
    label = dict(TEXTS)["tutorial_skip_label"]
    # The label is drawn in the 42-pixel button font.
    w = int(max(160, text_width(label, 40) + 64))
    h = 56
    # Under the HUD's round buttons, right of the hint panel (which ends near x 790),
    # so it covers neither the counters nor the buttons nor the hint.
    x, y = 1024 - w - 12, 66
    px, py, pw, ph = screens_hud.SKIP_PLACE  # the place the level art keeps free for it
    if not (px <= x and x + w <= px + pw and py <= y and y + h <= py + ph):
        raise ValueError("the skip button leaves the place the level art keeps free for it")
    write_layers(folder, [("button/b4_normal", _skip_button((w, h), False), x, y),
                          ("button/b4_over", _skip_button((w, h), True), x, y)])


def _write_script(path):
    lines = ['<?xml version="1.0" encoding="utf-8"?>', "<tutorial>"]
    for step_id, folder, activate, complete, key, _text, _target, cmds, done in STEPS:
        lines.append('  <step id="%d" activate=%s complete=%s>' % (step_id, quoteattr(activate), quoteattr(complete)))
        lines.append('    <condition shop="-1" episode="0" level="0"/>')
        lines.append('    <show folder=%s>' % quoteattr(folder))
        lines.append('      <text place=%s string=%s/>' % (quoteattr(folder + "/text"), quoteattr(key)))
        lines.append("    </show>")
        for tag, commands in (("cmds", cmds), ("onComplete", done)):
            if commands:
                lines.append("    <%s>" % tag)
                lines += ['      <cmd param=%s value="%d"/>' % (quoteattr(n), v) for n, v in commands]
                lines.append("    </%s>" % tag)
        lines.append("  </step>")
    lines.append("</tutorial>")
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


# Items the unlock message can announce: the first tier of each tower family, the
# spells, and each enemy kind whose trick a player must learn, told with what beats
# it. (look, id, text); a look is a tower (family, tier), a spell ("spell", kind,
# colour) or a unit ("unit", id).
UNLOCK_TOWER_TEXTS = {
    "artillery": "Artillery tower: lobs shells that crush whole groups on the ground, armour too.",
    "dart": "Dart tower: quick darts that never miss. The only tower that hits flyers.",
    "cannon": "Cannon tower: a turret whose blasts smash groups and armour on the ground.",
    "support": "Support tower: the towers around it hit harder, reach further and see ghosts.",
}
UNLOCK_SPELL_TEXTS = {
    "fire": "Fire spell: burns the ground under the enemies.",
    "stun": "Stun spell: stops the enemies where they stand.",
    "acid": "Acid spell: a cloud that eats through armour.",
    "boost": "Boost spell: your towers strike harder for a while.",
    "ice": "Ice spell: freezes the road and slows everyone on it.",
}
UNLOCK_ITEMS = [((f.folder, 0), f.id, UNLOCK_TOWER_TEXTS[f.folder]) for f in tower_families.FAMILIES] + [
    (("spell", kind, colour), pid, UNLOCK_SPELL_TEXTS[kind]) for _sid, pid, _gems, kind, colour in spells.SPELLS
] + [(("unit", uid), uid, text) for uid, text in [
    (3, "Wyvern: flies over the road, where only dart towers reach it."),
    (2, "Brute: armour shrugs off darts. Cannons and artillery break it. Costs 2 lives."),
    (6, "Wagon: costs 2 lives, and three hatchlings jump out when it breaks: blast them."),
    (4, "Shaman: calls imps out of the ground as it walks. Blasts catch it and its imps."),
    (7, "Healer: mends the enemies near it. Click it: your towers then shoot it first."),
    (8, "Ghost: unseen, it walks past your towers. Towers near a support tower see it."),
    (10, "Dragon: a flying boss that shrugs off darts a little. Costs 5 lives. Boost your darts."),
    (5, "Necromancer: raises the fallen as skeletons. Click it: your towers shoot it first."),
    (9, "Drummer: the enemies near it run faster. Click it: your towers shoot it first."),
    (30, "Gargoyle: a tough flyer that comes in flocks. Only darts reach it: upgrade them."),
]]
TEXTS += [("unlock_caption", "New!"), ("unlock_button", "OK")]
TEXTS += [("unlock_%d" % item_id, text) for _look, item_id, text in UNLOCK_ITEMS]
shell.add_texts(TEXTS[-(2 + len(UNLOCK_ITEMS)):])

ICON_SIZE = 128
# x, y, width, height: room for three lines of an item's text, which tells what an
# enemy does and what beats it.
MESSAGE_BOX = (192, 140, 640, 488)


def _fitted_icon(picture):
    """A picture fitted into the icon square, centred."""
    from PIL import Image
    from style import fitted
    frame = fitted(picture, (ICON_SIZE - 8, ICON_SIZE - 8))
    icon = Image.new("RGBA", (ICON_SIZE, ICON_SIZE), (0, 0, 0, 0))
    icon.alpha_composite(frame, ((ICON_SIZE - frame.size[0]) // 2, (ICON_SIZE - frame.size[1]) // 2))
    return icon


def _spell_icon(kind, colour):
    image = spells.spell_icon(kind, colour)
    image = image.result() if isinstance(image, Canvas) else image
    return image.resize((ICON_SIZE, ICON_SIZE))


def _write_message(folder):
    import world_art
    x, y, w, h = MESSAGE_BOX
    back = Canvas(w, h)
    back.rounded_box((4, 4, w - 4, h - 4), radius=22, fill=PALETTE["panel"], shadow=True)
    back.rounded_box((24, 96, w - 24, 96 + ICON_SIZE + 24), radius=16, fill=PALETTE["panel_dark"], width=2)
    back.rounded_box((24, 262, w - 24, 390), radius=12, fill=PALETTE["panel_dark"], outline=PALETTE["parchment_dark"],
                     width=2)
    button = Canvas(200, 56)
    button.rounded_box((3, 3, 197, 53), radius=14, fill=PALETTE["green"], shadow=True)
    button.highlight((3, 3, 197, 28), radius=14, strength=50)
    # The level behind the message is dimmed.
    layers = [("back", veiled(back, x, y), 0, 0)]
    icon_x, icon_y = x + (w - ICON_SIZE) // 2, y + 108
    for look, item_id, _text in UNLOCK_ITEMS:
        if look[0] == "spell":
            picture = _spell_icon(look[1], look[2])
        elif look[0] == "unit":
            picture = _fitted_icon(world_art.unit_frame(look[1], "walk", 0).result())
        else:
            picture = _fitted_icon(world_art.tower_picture(*look))
        layers.append(("icons/id%d" % item_id, picture, icon_x, icon_y))
    button_x, button_y = x + (w - 200) // 2, y + h - 74
    layers.append(("button/ok", button, button_x, button_y))
    places = [("text/caption", x + 20, y + 6, w - 40, 84), ("text/message", x + 32, y + 268, w - 64, 116),
              ("text/button", button_x, button_y, 200, 56)]
    _write_with_places(folder, layers, places)


def generate(out_dir, tools_dir):
    td = os.path.join(out_dir, "td")
    os.makedirs(td, exist_ok=True)
    _write_script(os.path.join(td, "tutorial.xml"))
    _write_overlays(os.path.join(td, "data", "tutorial"), _level_spots(out_dir))
    _write_skip(os.path.join(td, "data", "tutorial", "skip"))
    _write_message(os.path.join(td, "data", "message"))
