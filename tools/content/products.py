"""The store's product list "td/inapp.xml": every product the game buys.

Gem packs, the health refill and the upgrade reset are consumables; the three boosts
of the boost shop are bought once and stay owned. Each product names the price the
simulated store quotes for it: the store is a simulation that takes no money, so
every price says "free" and every text says it is the demo's, and nobody fears being
charged.
"""
import os
from xml.sax.saxutils import quoteattr

# (product id, display text, consumable, price)
PRODUCTS = [
    ("buy_100_cr", "100 gems, free in the demo", True, "free"),
    ("buy_300_cr", "300 gems, free in the demo", True, "free"),
    ("buy_500_cr", "600 gems, free in the demo", True, "free"),
    ("buy_1000_cr", "2000 gems, free in the demo", True, "free"),
    ("buy_2500_cr", "4500 gems, free in the demo", True, "free"),
    ("buy_health", "Full health, free in the demo", True, "free"),
    ("reset_upgrades", "Reset upgrades, free in the demo", True, "free"),
    ("extra_energy", "Extra energy, free in the demo", False, "free"),
    ("energy_speed", "Faster energy, free in the demo", False, "free"),
    ("energy_refill", "Energy refill, free in the demo", False, "free"),
]


def generate(out_dir, tools_dir):
    td = os.path.join(out_dir, "td")
    os.makedirs(td, exist_ok=True)
    lines = ['<?xml version="1.0" encoding="utf-8"?>', "<xml>"]
    for name, text, consumable, price in PRODUCTS:
        kind = "consumable" if consumable else "non-consumable"
        lines.append("  <Product name=%s text=%s type=%s price=%s/>"
                     % (quoteattr(name), quoteattr(text), quoteattr(kind), quoteattr(price)))
    lines.append("</xml>")
    with open(os.path.join(td, "inapp.xml"), "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines) + "\n")
