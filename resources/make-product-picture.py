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


def sample(x, y):
    # Background: a soft vertical gradient.
    t = y / H
    r, g, b = 0.93 - 0.06 * t, 0.95 - 0.04 * t, 0.97 - 0.02 * t
    # The fan of light above the box.
    ox, oy = W / 2, H - 78
    dx, dy = x - ox, oy - y
    dist = math.hypot(dx, dy)
    if dy > 0 and 20 < dist < 230:
        angle = math.atan2(dy, dx)  # 0 .. pi
        if 0.18 < angle < math.pi - 0.18:
            hue = (angle - 0.18) / (math.pi - 0.36)
            cr, cg, cb = colorsys.hsv_to_rgb(hue * 0.83, 0.75, 1.0)
            fade = (1 - (dist - 20) / 210) ** 1.4
            # Beams: a gentle ripple across the fan.
            ripple = 0.65 + 0.35 * math.cos(angle * 18) ** 2
            a = clamp(0.85 * fade * ripple)
            r, g, b = r * (1 - a) + cr * a, g * (1 - a) + cg * a, b * (1 - a) + cb * a
    # A warm glow on the box's top edge.
    glow = math.exp(-((x - ox) ** 2 / 2600 + (y - oy) ** 2 / 140))
    r, g, b = clamp(r + 0.5 * glow), clamp(g + 0.45 * glow), clamp(b + 0.3 * glow)
    # The box.
    if rounded_box_coverage(x, y, ox - 90, oy, ox + 90, oy + 56, 10):
        shade = 0.22 + 0.08 * (y - oy) / 56
        r, g, b = shade, shade + 0.05, shade + 0.12
        # Its front line and four LEDs: red, green, blue, white.
        if abs(y - (oy + 12)) < 1.0 and abs(x - ox) < 78:
            r, g, b = 0.45, 0.55, 0.68
        for i, c in enumerate([(1, 0.2, 0.2), (0.2, 0.9, 0.3), (0.25, 0.45, 1), (1, 1, 1)]):
            lx, ly = ox - 45 + i * 30, oy + 33
            d = math.hypot(x - lx, y - ly)
            if d < 7:
                k = clamp(1.2 - d / 7)
                r, g, b = r * (1 - k) + c[0] * k, g * (1 - k) + c[1] * k, b * (1 - k) + c[2] * k
    # A soft shadow under the box.
    sh = math.exp(-((x - ox) ** 2 / 9000 + (y - (oy + 62)) ** 2 / 18))
    r, g, b = r * (1 - 0.25 * sh), g * (1 - 0.25 * sh), b * (1 - 0.25 * sh)
    return r, g, b


def main(path):
    rows = []
    for py in range(H):
        row = bytearray([0])
        for px in range(W):
            acc = [0.0, 0.0, 0.0]
            for sy in range(SS):
                for sx in range(SS):
                    c = sample(px + (sx + 0.5) / SS, py + (sy + 0.5) / SS)
                    acc[0] += c[0]
                    acc[1] += c[1]
                    acc[2] += c[2]
            n = SS * SS
            row += bytes(int(round(255 * clamp(v / n))) for v in acc)
        rows.append(bytes(row))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "luvento-product.png")
