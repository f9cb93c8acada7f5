#!/usr/bin/env python3
"""Draws the tray application's pictures and writes them as icon files beside this script.

Run it after changing a drawing: python3 make_pictures.py. The pictures are drawn on a 16 x 16 design
grid, rendered at each icon size with 8 x 8 samples per pixel, so the 16 x 16 images stay sharp and the
larger ones smooth.
"""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLES = 8


def hex_color(text, alpha=255):
    text = text.lstrip('#')
    return (int(text[0:2], 16), int(text[2:4], 16), int(text[4:6], 16), alpha)


class Canvas:
    def __init__(self, size):
        self.size = size
        self.scale = size / 16.0
        self.pixels = [[0.0, 0.0, 0.0, 0.0] for _ in range(size * size)]  # premultiplied RGBA, 0..1

    def fill(self, inside, color, box=(0, 0, 16, 16)):
        """Paints where inside(x, y) holds (design units); color is RGBA or a function of (x, y)."""
        n, s = self.size, self.scale
        x0, y0 = max(0, int(box[0] * s) - 1), max(0, int(box[1] * s) - 1)
        x1, y1 = min(n, int(math.ceil(box[2] * s)) + 1), min(n, int(math.ceil(box[3] * s)) + 1)
        step = 1.0 / SAMPLES
        for py in range(y0, y1):
            for px in range(x0, x1):
                hits = 0
                for sy in range(SAMPLES):
                    y = (py + (sy + 0.5) * step) / s
                    for sx in range(SAMPLES):
                        if inside((px + (sx + 0.5) * step) / s, y):
                            hits += 1
                if not hits:
                    continue
                c = color((px + 0.5) / s, (py + 0.5) / s) if callable(color) else color
                a = c[3] / 255.0 * hits / (SAMPLES * SAMPLES)
                p = self.pixels[py * n + px]
                for i in range(3):
                    p[i] = c[i] / 255.0 * a + p[i] * (1 - a)
                p[3] = a + p[3] * (1 - a)

    def bgra_rows_bottom_up(self):
        n = self.size
        rows = []
        for py in reversed(range(n)):
            row = bytearray()
            for px in range(n):
                r, g, b, a = self.pixels[py * n + px]
                if a <= 0:
                    row += bytes((0, 0, 0, 0))
                else:
                    row += bytes((round(b / a * 255), round(g / a * 255), round(r / a * 255), round(a * 255)))
            rows.append(bytes(row))
        return rows


# Shapes in design units ------------------------------------------------------------------------

def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, outer, inner):
    return lambda x, y: inner * inner <= (x - cx) ** 2 + (y - cy) ** 2 <= outer * outer


def round_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        dx = max(x0 + r - x, 0, x - (x1 - r))
        dy = max(y0 + r - y, 0, y - (y1 - r))
        return dx * dx + dy * dy <= r * r
    return inside


def segment(ax, ay, bx, by, width):
    length2 = (bx - ax) ** 2 + (by - ay) ** 2

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / length2))
        return (x - ax - t * (bx - ax)) ** 2 + (y - ay - t * (by - ay)) ** 2 <= width * width / 4
    return inside


def polyline(points, width):
    parts = [segment(*points[i], *points[i + 1], width) for i in range(len(points) - 1)]
    return lambda x, y: any(p(x, y) for p in parts)


def polygon(points):
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result
    return inside


def quad(p0, p1, p2, steps=12):
    return [((1 - t) ** 2 * p0[0] + 2 * (1 - t) * t * p1[0] + t * t * p2[0],
             (1 - t) ** 2 * p0[1] + 2 * (1 - t) * t * p1[1] + t * t * p2[1])
            for t in (i / steps for i in range(steps + 1))]


def shield(margin=0.0):
    m = margin
    left, right, top, bottom = 2.2 + m, 13.8 - m, 0.8 + m * 1.1, 15.3 - m * 1.4
    points = [(left, top + 1.6), (8, top)]
    points += [(right, top + 1.6)]
    points += quad((right, top + 1.6), (right, 11.0), (8, bottom))[1:]
    points += quad((8, bottom), (left, 11.0), (left, top + 1.6))[1:-1]
    return polygon(points)


def vertical(top_color, bottom_color, y0=1, y1=15):
    def color(x, y):
        t = max(0.0, min(1.0, (y - y0) / (y1 - y0)))
        return tuple(round(top_color[i] + (bottom_color[i] - top_color[i]) * t) for i in range(4))
    return color


WHITE = (255, 255, 255, 255)


def draw_shield(c, light, dark, edge):
    c.fill(shield(), hex_color(edge))
    c.fill(shield(0.95), vertical(hex_color(light), hex_color(dark)))


def draw_check(c, points, width=1.9):
    c.fill(polyline(points, width), WHITE)


# Pictures --------------------------------------------------------------------------------------

def application(c):
    draw_shield(c, '4F8EF0', '1C4FA8', '123A7A')
    c.fill(lambda x, y: ring(8, 6.6, 2.7, 1.55)(x, y) and y <= 6.8, WHITE)
    c.fill(round_rect(4.8, 6.6, 11.2, 11.8, 0.9), WHITE)
    c.fill(circle(8, 8.6, 0.95), hex_color('1C4FA8'))
    c.fill(round_rect(7.55, 8.6, 8.45, 10.5, 0.3), hex_color('1C4FA8'))


def allowed(c):
    draw_shield(c, '5BCB5F', '23883A', '17612A')
    draw_check(c, [(4.9, 8.1), (7.1, 10.4), (11.2, 5.6)])


def denied(c):
    draw_shield(c, 'F06A5E', 'C0282A', '891A1C')
    c.fill(segment(5.3, 5.0, 10.7, 10.6, 1.9), WHITE)
    c.fill(segment(10.7, 5.0, 5.3, 10.6, 1.9), WHITE)


def page(c, fold=True):
    outline = hex_color('7A7A7A')
    c.fill(polygon([(2.5, 0.5), (10.0, 0.5), (13.5, 4.0), (13.5, 15.5), (2.5, 15.5)]), outline)
    c.fill(polygon([(3.5, 1.5), (9.5, 1.5), (12.5, 4.5), (12.5, 14.5), (3.5, 14.5)]),
           vertical((255, 255, 255, 255), (232, 236, 242, 255)))
    if fold:
        c.fill(polygon([(9.5, 1.0), (9.5, 4.5), (13.0, 4.5)]), hex_color('BFC5CC'))


def module(c):
    page(c)
    blue = hex_color('2F6FC8')
    for k in range(6):
        a = math.pi / 3 * k + math.pi / 6
        c.fill(segment(8, 9.6, 8 + 3.7 * math.cos(a), 9.6 + 3.7 * math.sin(a), 1.6), blue)
    c.fill(circle(8, 9.6, 2.9), blue)
    c.fill(circle(8, 9.6, 1.15), (255, 255, 255, 255))


def about(c):
    c.fill(circle(8, 8, 7.4), hex_color('1C4FA8'))
    c.fill(circle(8, 8, 6.5), vertical(hex_color('5A9AF2'), hex_color('2A62C4')))
    c.fill(circle(8, 4.5, 1.15), WHITE)
    c.fill(round_rect(7.0, 6.6, 9.0, 12.4, 0.4), WHITE)


def keylogger_list(c):
    c.fill(round_rect(1.5, 1.5, 14.5, 14.5, 1.2), hex_color('6F7A88'))
    c.fill(round_rect(2.5, 2.5, 13.5, 13.5, 0.6), WHITE)
    c.fill(round_rect(2.5, 2.5, 13.5, 4.6, 0.3), hex_color('3A78D8'))
    for y, color in ((6.6, '2E9E3E'), (9.2, 'D03030'), (11.8, '2E9E3E')):
        c.fill(circle(4.6, y, 0.95), hex_color(color))
        c.fill(round_rect(6.3, y - 0.55, 12.2, y + 0.55, 0.3), hex_color('8A94A0'))


def details(c):
    page(c)
    for y in (5.0, 7.2):
        c.fill(round_rect(5.0, y - 0.5, 10.8, y + 0.5, 0.3), hex_color('9AA3AE'))
    c.fill(circle(10.6, 11.0, 4.2), hex_color('1C4FA8'))
    c.fill(circle(10.6, 11.0, 3.4), hex_color('3C7DE0'))
    c.fill(circle(10.6, 9.1, 0.75), WHITE)
    c.fill(round_rect(9.95, 10.4, 11.25, 13.6, 0.3), WHITE)


def disable(c):
    c.fill(circle(8, 8, 7.4), hex_color('891A1C'))
    c.fill(circle(8, 8, 6.5), vertical(hex_color('F06A5E'), hex_color('C0282A')))
    c.fill(round_rect(3.8, 6.9, 12.2, 9.1, 0.5), WHITE)


def check_memory(c):
    c.fill(segment(9.9, 9.9, 14.2, 14.2, 2.6), hex_color('5B3A1E'))
    c.fill(segment(10.3, 10.3, 13.9, 13.9, 1.5), hex_color('9C6B3A'))
    c.fill(circle(6.4, 6.4, 4.2), (200, 230, 255, 200))
    c.fill(ring(6.4, 6.4, 5.2, 3.9), hex_color('4A5563'))
    c.fill(lambda x, y: circle(5.2, 5.2, 1.5)(x, y), (255, 255, 255, 170))


def bootwise(c):
    c.fill(circle(8, 8, 7.4), hex_color('17612A'))
    c.fill(circle(8, 8, 6.5), vertical(hex_color('5BCB5F'), hex_color('23883A')))
    draw_check(c, [(4.6, 8.2), (7.0, 10.6), (11.4, 5.6)], 1.8)


def refresh(c):
    green = hex_color('23883A')

    def arc(x, y):
        if not ring(8, 8.4, 6.0, 3.9)(x, y):
            return False
        angle = math.degrees(math.atan2(y - 8.4, x - 8)) % 360
        return not (250 <= angle <= 320)
    c.fill(arc, green)
    c.fill(polygon([(7.2, 0.6), (12.6, 2.6), (8.4, 6.6)]), green)


def write_icon(name, draw, sizes):
    images = []
    for size in sizes:
        canvas = Canvas(size)
        draw(canvas)
        rows = canvas.bgra_rows_bottom_up()
        mask_stride = ((size + 31) // 32) * 4
        mask = bytearray()
        for row in rows:
            bits = bytearray(mask_stride)
            for x in range(size):
                if row[x * 4 + 3] == 0:
                    bits[x // 8] |= 0x80 >> (x % 8)
            mask += bits
        header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
        images.append((size, header + b''.join(rows) + bytes(mask)))
    data = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, blob in images:
        data += struct.pack('<BBBBHHII', size % 256, size % 256, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
    data += b''.join(blob for _, blob in images)
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(data)


def contact_sheet():
    """A PNG of every picture at 1x and 4x, for looking them over."""
    import zlib
    pictures = [application, allowed, denied, module] + MENU
    cell = 72
    width, height = cell * len(pictures), cell
    pixels = [[(240, 240, 240)] * width for _ in range(height)]
    for i, draw in enumerate(pictures):
        for size, x0, y0, zoom in ((16, i * cell + 2, 2, 1), (32, i * cell + 2, 22, 1), (16, i * cell + 36, 2, 2)):
            c = Canvas(size)
            draw(c)
            for py in range(size):
                for px in range(size):
                    r, g, b, a = c.pixels[py * size + px]
                    for zy in range(zoom):
                        for zx in range(zoom):
                            y, x = y0 + py * zoom + zy, x0 + px * zoom + zx
                            if y < height and x < width:
                                bg = pixels[y][x]
                                pixels[y][x] = tuple(round(v * 255 + bg[k] * (1 - a)) for k, v in enumerate((r, g, b)))
    raw = b''.join(b'\0' + bytes(v for p in row for v in p) for row in pixels)

    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
    png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b'')
    return png


# The ten menu pictures, in the order the menus refer to them.
MENU = [application, about, allowed, denied, keylogger_list, details, disable, check_memory, bootwise, refresh]

if __name__ == '__main__':
    import sys
    write_icon('sentrel.ico', application, [16, 24, 32, 48])
    write_icon('allowed.ico', allowed, [16, 32])
    write_icon('denied.ico', denied, [16, 32])
    write_icon('module.ico', module, [16, 32])
    for index, draw in enumerate(MENU):
        write_icon('menu%d.ico' % index, draw, [16])
    if len(sys.argv) > 1:
        with open(sys.argv[1], 'wb') as f:
            f.write(contact_sheet())
