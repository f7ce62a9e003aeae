#!/usr/bin/env python3
"""Draws the start view's product picture: a Luvento box sending a fan of coloured light.

Plain Python (zlib and struct only), so that the picture can be made again anywhere:
    python3 resources/make-product-picture.py resources/luvento-product.png
"""
import colorsys
import math
import struct
import sys
import zlib

W, H = 480, 300
SS = 2  # samples per pixel and axis


def clamp(v):
    return 0.0 if v < 0 else 1.0 if v > 1 else v


def rounded_box_coverage(x, y, x0, y0, x1, y1, r):
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def over(dst, colour, alpha):
    """Puts a colour with its coverage over the premultiplied pixel so far."""
    r, g, b, a = dst
    k = clamp(alpha)
    return (colour[0] * k + r * (1 - k), colour[1] * k + g * (1 - k), colour[2] * k + b * (1 - k), k + a * (1 - k))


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
    rows = []
    for py in range(H):
        row = bytearray([0])
        for px in range(W):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SS):
                for sx in range(SS):
                    c = sample(px + (sx + 0.5) / SS, py + (sy + 0.5) / SS)
                    for j in range(4):
                        acc[j] += c[j]
            n = SS * SS
            alpha = acc[3] / n
            # Premultiplied sums back to straight colour.
            rgb = [acc[j] / acc[3] if acc[3] > 0 else 0.0 for j in range(3)]
            row += bytes(int(round(255 * clamp(v))) for v in rgb + [alpha])
        rows.append(bytes(row))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "luvento-product.png")
