#!/usr/bin/env python3
"""Draws the application icon: the product picture's box under its fan of light, square.

Plain Python (zlib and struct only), like the product picture:
    python3 resources/make-app-icon.py resources/icons
writes icons/hicolor/<size>x<size>/apps/KelLuventoEditor.png for every size;
    python3 resources/make-app-icon.py --web FOLDER
writes the control page's home-screen icons FOLDER/icon-192.png and icon-512.png (the build
does this).
"""
import colorsys
import math
import os
import sys

from picture_drawing import clamp, over, render_png, rounded_box_coverage

SIZES = [16, 22, 24, 32, 48, 64, 128, 256]
SS = 4  # samples per pixel and axis
WEB_SIZES = [192, 512]
WEB_SS = 2  # large enough that two samples a pixel look smooth, and quick to build
BACKDROP = (0.09, 0.11, 0.16)
LEDS = [(1, 0.2, 0.2), (0.2, 0.9, 0.3), (0.25, 0.45, 1), (1, 1, 1)]


def sample(u, v, small):
    """u, v in 0..1 across the icon; small icons get a bolder box and no fine lines."""
    px = (0.0, 0.0, 0.0, 0.0)
    top, bottom = (0.46, 0.9) if small else (0.52, 0.88)
    ox, oy = 0.5, top
    dx, dy = u - ox, oy - v
    dist = math.hypot(dx, dy)
    if dy > 0 and 0.04 < dist < 0.5:
        angle = math.atan2(dy, dx)
        if 0.18 < angle < math.pi - 0.18:
            hue = (angle - 0.18) / (math.pi - 0.36)
            colour = colorsys.hsv_to_rgb(hue * 0.83, 0.8 if small else 0.75, 1.0)
            fade = (1 - (dist - 0.04) / 0.46) ** (0.8 if small else 1.2)
            ripple = 1.0 if small else 0.65 + 0.35 * math.cos(angle * 12) ** 2
            edge = clamp(min(angle - 0.18, math.pi - 0.18 - angle) / 0.25)
            px = over(px, colour, 0.95 * fade * ripple * edge)
    glow = math.exp(-((u - ox) ** 2 / 0.012 + (v - oy) ** 2 / 0.0009))
    px = over(px, (1.0, 0.97, 0.85), 0.9 * glow)
    x0, x1 = 0.04, 0.96
    if rounded_box_coverage(u, v, x0, top, x1, bottom, 0.08):
        h = bottom - top
        shade = 0.22 + 0.08 * (v - top) / h
        colour = (shade, shade + 0.05, shade + 0.12)
        if not small and abs(v - (top + 0.2 * h)) < 0.008 and abs(u - ox) < 0.4:
            colour = (0.45, 0.55, 0.68)
        for i, c in enumerate(LEDS):
            lx, ly = x0 + (x1 - x0) * (0.2 + 0.2 * i), top + 0.6 * h
            d = math.hypot(u - lx, v - ly)
            radius = 0.075 if small else 0.06
            if d < radius:
                k = clamp(1.3 - d / radius)
                colour = tuple(colour[j] * (1 - k) + c[j] * k for j in range(3))
        px = over(px, colour, 1.0)
    return px


def render(size):
    small = size < 32
    return render_png(size, size, SS, lambda x, y: sample(x / size, y / size, small))


def main(folder):
    for size in SIZES:
        path = os.path.join(folder, "hicolor", f"{size}x{size}", "apps")
        os.makedirs(path, exist_ok=True)
        with open(os.path.join(path, "KelLuventoEditor.png"), "wb") as f:
            f.write(render(size))


def main_web(folder):
    """The page's icons, on an opaque square: a phone's home screen shows no transparency."""
    os.makedirs(folder, exist_ok=True)
    for size in WEB_SIZES:
        def backdrop(x, y, size=size):
            r, g, b, a = sample(x / size, y / size, False)  # premultiplied
            return (r + BACKDROP[0] * (1 - a), g + BACKDROP[1] * (1 - a), b + BACKDROP[2] * (1 - a), 1.0)

        with open(os.path.join(folder, f"icon-{size}.png"), "wb") as f:
            f.write(render_png(size, size, WEB_SS, backdrop))


if __name__ == "__main__":
    if len(sys.argv) > 2 and sys.argv[1] == "--web":
        main_web(sys.argv[2])
    else:
        main(sys.argv[1] if len(sys.argv) > 1 else "icons")
