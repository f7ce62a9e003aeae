"""What the pictures drawn by make-product-picture.py and make-app-icon.py share: coverage
and blending helpers, and a supersampled RGBA PNG writer (plain Python: zlib and struct)."""
import struct
import zlib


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


def render_png(width, height, ss, sample):
    """The PNG of sample(x, y) (premultiplied RGBA at pixel coordinates), ss x ss samples a pixel."""
    rows = []
    for py in range(height):
        row = bytearray([0])
        for px in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(ss):
                for sx in range(ss):
                    c = sample(px + (sx + 0.5) / ss, py + (sy + 0.5) / ss)
                    for j in range(4):
                        acc[j] += c[j]
            alpha = acc[3] / (ss * ss)
            # Premultiplied sums back to straight colour.
            rgb = [acc[j] / acc[3] if acc[3] > 0 else 0.0 for j in range(3)]
            row += bytes(int(round(255 * clamp(v))) for v in rgb + [alpha])
        rows.append(bytes(row))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9))
    png += chunk(b"IEND", b"")
    return png
