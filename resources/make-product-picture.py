#!/usr/bin/env python3
"""Draws the start view's product picture: a Luvento box sending a fan of coloured light.

Plain Python (zlib and struct only), so that the picture can be made again anywhere:
    python3 resources/make-product-picture.py resources/luvento-product.png
"""
import colorsys
import math
import sys

from picture_drawing import clamp, over, render_png, rounded_box_coverage

W, H = 480, 300
SS = 2  # samples per pixel and axis


def sample(x, y):
    # Transparent ground: the picture sits on whatever face colour the view has.
    px = (0.0, 0.0, 0.0, 0.0)
    ox, oy = W / 2, H - 78
    # The fan of light above the box.
    dx, dy = x - ox, oy - y
    dist = math.hypot(dx, dy)
    if dy > 0 and 20 < dist < 230:
        angle = math.atan2(dy, dx)  # 0 .. pi
        if 0.18 < angle < math.pi - 0.18:
            hue = (angle - 0.18) / (math.pi - 0.36)
            colour = colorsys.hsv_to_rgb(hue * 0.83, 0.75, 1.0)
            fade = (1 - (dist - 20) / 210) ** 1.4
            # Beams: a gentle ripple across the fan; softened at the fan's two edges.
            ripple = 0.65 + 0.35 * math.cos(angle * 18) ** 2
            edge = clamp(min(angle - 0.18, math.pi - 0.18 - angle) / 0.25)
            px = over(px, colour, 0.85 * fade * ripple * edge)
    # A warm glow on the box's top edge.
    glow = math.exp(-((x - ox) ** 2 / 2600 + (y - oy) ** 2 / 140))
    px = over(px, (1.0, 0.97, 0.85), 0.9 * glow)
    # A soft shadow under the box.
    sh = math.exp(-((x - ox) ** 2 / 9000 + (y - (oy + 62)) ** 2 / 18))
    px = over(px, (0.1, 0.12, 0.16), 0.3 * sh)
    # The box.
    if rounded_box_coverage(x, y, ox - 90, oy, ox + 90, oy + 56, 10):
        shade = 0.22 + 0.08 * (y - oy) / 56
        colour = (shade, shade + 0.05, shade + 0.12)
        # Its front line and four LEDs: red, green, blue, white.
        if abs(y - (oy + 12)) < 1.0 and abs(x - ox) < 78:
            colour = (0.45, 0.55, 0.68)
        for i, c in enumerate([(1, 0.2, 0.2), (0.2, 0.9, 0.3), (0.25, 0.45, 1), (1, 1, 1)]):
            lx, ly = ox - 45 + i * 30, oy + 33
            d = math.hypot(x - lx, y - ly)
            if d < 7:
                k = clamp(1.2 - d / 7)
                colour = tuple(colour[j] * (1 - k) + c[j] * k for j in range(3))
        px = over(px, colour, 1.0)
    return px


def main(path):
    with open(path, "wb") as f:
        f.write(render_png(W, H, SS, sample))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "luvento-product.png")
