"""Layered folders whose layers are drawn from shared atlas pages.

A level draws hundreds of unit and tower frames; from one page a run of them needs
no texture change, and the folder reader needs no file of each frame's own. Each
layer names its page ("atlas" attribute) and its rectangle on it in texture
coordinates ("tu1" ... "tv2", v counted from the bottom), which the reader turns
into the layer's place inside the page.

- Each frame is cut to its ink at the top, and on request on the left, keeping one
  clear texel there: its right and bottom edges, and with them a sprite's extent
  (the largest right and bottom edge of its frames, from which units and towers
  place themselves), stay where they were. The layer's x and y move by the cut.
  A unit's frame keeps its width: its shadow is drawn as wide as the frame.
- Each place is ringed by a copy of its own edge texels, so that filtering at its
  border reads what clamping at the edge of a texture of its own would have.
- Frames with the same pixels share one place.
- Pages are at most `PAGE_W` by `PAGE_H` texels, powers of two, so that every
  place is an exact fraction. A sprite (the layer names' first folder) starts a new
  page when it does not fit on what is left of the current one: a page decodes
  when a frame on it is first drawn, and one sprite should not wake another's
  pages.
"""
import os
import shutil

from PIL import Image

import style

# The largest page, in texels. A page decodes on the main thread when a frame on it is
# drawn after the page was let go (unused for a while): at this size in a few
# milliseconds, so that a tower's new tier mid-level does not stall a frame.
PAGE_W, PAGE_H = 1024, 512
RING = 1  # texels of copied edge round each place


def _cut(image, cut_left):
    """The image cut to its ink at the top (and left), one clear texel kept; and the cut."""
    width, height = image.size
    ink = image.getchannel("A").getbbox()
    # A picture of no ink keeps its last row (and column): its right and bottom edges stay.
    left, top = (max(0, ink[0] - 1), max(0, ink[1] - 1)) if ink else (width - 1, height - 1)
    left = left if cut_left else 0
    return image.crop((left, top, width, height)), left, top


def _ringed(image):
    """The image with a ring of its own edge texels round it."""
    width, height = image.size
    out = Image.new("RGBA", (width + 2 * RING, height + 2 * RING))
    out.paste(image, (RING, RING))
    for k in range(RING):
        out.paste(image.crop((0, 0, 1, height)), (k, RING))
        out.paste(image.crop((width - 1, 0, width, height)), (RING + width + k, RING))
    for k in range(RING):
        out.paste(out.crop((0, RING, out.size[0], RING + 1)), (0, k))
        out.paste(out.crop((0, RING + height - 1, out.size[0], RING + height)), (0, RING + height + k))
    return out


class _Page:
    """Shelves filled left to right, each as tall as its first (tallest) item."""

    def __init__(self):
        self.places = []  # (image, x, y) of each item's ringed slot
        self.shelf_y = 0
        self.shelf_h = 0
        self.x = 0
        self.used_w = 0

    def _spot(self, w, h, state):
        x, shelf_y, shelf_h = state
        if w > PAGE_W or h > PAGE_H:
            raise ValueError("a frame of %dx%d does not fit on a %dx%d page" % (w, h, PAGE_W, PAGE_H))
        if x + w > PAGE_W:
            x, shelf_y, shelf_h = 0, shelf_y + shelf_h, 0
        if shelf_y + h > PAGE_H:
            return None
        return (x, shelf_y), (x + w, shelf_y, max(shelf_h, h))

    def fits(self, images):
        state = (self.x, self.shelf_y, self.shelf_h)
        for image in images:
            found = self._spot(image.size[0], image.size[1], state)
            if not found:
                return False
            state = found[1]
        return True

    def add(self, image):
        found = self._spot(image.size[0], image.size[1], (self.x, self.shelf_y, self.shelf_h))
        if not found:
            return None
        (x, y), (self.x, self.shelf_y, self.shelf_h) = found
        self.used_w = max(self.used_w, self.x)
        self.places.append((image, x, y))
        return x, y

    def size(self):
        def power(n):
            return 1 << max(0, n - 1).bit_length()
        return power(self.used_w), power(self.shelf_y + self.shelf_h)


def write_atlas_layers(folder, layers, cut_left=True):
    """Writes a layered folder as "layers.xml" and atlas pages "atlas_N.png".

    layers: [(name, Canvas or PIL image, x, y)] in drawing order, as style.write_layers
    takes them; cut_left: frames are cut to their ink on the left too. The folder is
    written afresh: a frame file of an earlier build would be a second copy of a
    picture the pages hold.
    """
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    cut = []  # (name, cut image, x, y, key of its pixels)
    for name, picture, x, y in layers:
        image = picture.result() if isinstance(picture, style.Canvas) else picture
        part, left, top = _cut(image.convert("RGBA"), cut_left)
        cut.append((name, part, x + left, y + top, (part.size, part.tobytes())))

    # Distinct pictures by sprite, in the order the sprites first come; the tallest
    # first within a sprite, so that its shelves waste little.
    sprites, seen = {}, set()
    for name, part, _x, _y, key in cut:
        if key not in seen:
            seen.add(key)
            sprites.setdefault(name.split("/")[0], []).append((key, part))
    pages, places = [_Page()], {}
    for items in sprites.values():
        items.sort(key=lambda item: (-item[1].size[1], -item[1].size[0]))
        ringed = [_ringed(part) for _key, part in items]
        if pages[-1].places and not pages[-1].fits(ringed):
            pages.append(_Page())
        for (key, _part), slot in zip(items, ringed):
            spot = pages[-1].add(slot)
            if spot is None:
                pages.append(_Page())
                spot = pages[-1].add(slot)
            places[key] = (len(pages) - 1, spot)

    sizes = []
    for index, page in enumerate(pages):
        width, height = page.size()
        sizes.append((width, height))
        sheet = Image.new("RGBA", (width, height), (0, 0, 0, 0))
        for image, x, y in page.places:
            sheet.paste(image, (x, y))
        sheet.save(os.path.join(folder, "atlas_%d.png" % index), optimize=False)

    records = []
    for name, part, x, y, key in cut:
        index, (sx, sy) = places[key]
        width, height = sizes[index]
        u, v = sx + RING, sy + RING
        w, h = part.size
        extra = ' atlas="atlas_%d.png" tu1="%r" tv1="%r" tu2="%r" tv2="%r"' % (
            index, u / width, 1.0 - (v + h) / height, (u + w) / width, 1.0 - v / height)
        records.append((name, x, y, w, h, extra))
    style.write_layers_xml(folder, records)
    return folder
