"""A tiny anti-aliased rasteriser for the program's icon art.

Shapes are point-in-shape tests; a fill samples each pixel on a regular
SUPERSAMPLE x SUPERSAMPLE grid and uses the covered fraction as alpha.
The canvas keeps premultiplied RGBA floats so that layered fills blend
correctly; `to_bgra` turns it into straight-alpha bytes for an icon.
Everything is plain arithmetic on fixed inputs, so the output is the same
on every run.
"""

import math

SUPERSAMPLE = 6


class Shape:
    """Base: a region of the plane with a bounding box (x0, y0, x1, y1)."""

    bbox = (0.0, 0.0, 0.0, 0.0)

    def contains(self, x, y):
        raise NotImplementedError

    def __sub__(self, other):
        return Difference(self, other)

    def __or__(self, other):
        return Union(self, other)


class RoundRect(Shape):
    def __init__(self, x0, y0, x1, y1, radius=0.0):
        self.x0, self.y0, self.x1, self.y1 = x0, y0, x1, y1
        self.r = min(radius, (x1 - x0) / 2, (y1 - y0) / 2)
        self.bbox = (x0, y0, x1, y1)

    def contains(self, x, y):
        if x < self.x0 or x > self.x1 or y < self.y0 or y > self.y1:
            return False
        r = self.r
        if r <= 0:
            return True
        # Distance to the inner rectangle shrunk by the radius.
        dx = max(self.x0 + r - x, 0.0, x - (self.x1 - r))
        dy = max(self.y0 + r - y, 0.0, y - (self.y1 - r))
        return dx * dx + dy * dy <= r * r


class Circle(Shape):
    def __init__(self, cx, cy, r):
        self.cx, self.cy, self.r = cx, cy, r
        self.bbox = (cx - r, cy - r, cx + r, cy + r)

    def contains(self, x, y):
        dx, dy = x - self.cx, y - self.cy
        return dx * dx + dy * dy <= self.r * self.r


class Polygon(Shape):
    """Closed polygon, non-zero winding rule."""

    def __init__(self, points):
        self.pts = list(points)
        xs = [p[0] for p in self.pts]
        ys = [p[1] for p in self.pts]
        self.bbox = (min(xs), min(ys), max(xs), max(ys))

    def contains(self, x, y):
        winding = 0
        pts = self.pts
        n = len(pts)
        for i in range(n):
            x0, y0 = pts[i]
            x1, y1 = pts[(i + 1) % n]
            if y0 <= y:
                if y1 > y and (x1 - x0) * (y - y0) - (x - x0) * (y1 - y0) > 0:
                    winding += 1
            elif y1 <= y and (x1 - x0) * (y - y0) - (x - x0) * (y1 - y0) < 0:
                winding -= 1
        return winding != 0


class Line(Shape):
    """A straight stroke of the given width with round caps."""

    def __init__(self, x0, y0, x1, y1, width):
        self.a = (x0, y0)
        self.b = (x1, y1)
        self.hw = width / 2
        self.bbox = (min(x0, x1) - self.hw, min(y0, y1) - self.hw,
                     max(x0, x1) + self.hw, max(y0, y1) + self.hw)

    def contains(self, x, y):
        ax, ay = self.a
        bx, by = self.b
        vx, vy = bx - ax, by - ay
        length2 = vx * vx + vy * vy
        t = 0.0 if length2 == 0 else ((x - ax) * vx + (y - ay) * vy) / length2
        t = min(1.0, max(0.0, t))
        dx, dy = x - (ax + t * vx), y - (ay + t * vy)
        return dx * dx + dy * dy <= self.hw * self.hw


class Difference(Shape):
    def __init__(self, keep, cut):
        self.keep, self.cut = keep, cut
        self.bbox = keep.bbox

    def contains(self, x, y):
        return self.keep.contains(x, y) and not self.cut.contains(x, y)


class Union(Shape):
    def __init__(self, a, b):
        self.a, self.b = a, b
        self.bbox = (min(a.bbox[0], b.bbox[0]), min(a.bbox[1], b.bbox[1]),
                     max(a.bbox[2], b.bbox[2]), max(a.bbox[3], b.bbox[3]))

    def contains(self, x, y):
        return self.a.contains(x, y) or self.b.contains(x, y)


def rgb(hex_text, alpha=1.0):
    """'#RRGGBB' -> (r, g, b, a) with components in 0..1."""
    value = int(hex_text.lstrip("#"), 16)
    return ((value >> 16 & 255) / 255, (value >> 8 & 255) / 255,
            (value & 255) / 255, alpha)


def vertical_gradient(top_colour, bottom_colour, y0, y1):
    """A paint: colour as a function of (x, y), blending top to bottom."""
    def paint(_x, y):
        t = min(1.0, max(0.0, (y - y0) / (y1 - y0)))
        return tuple(a + (b - a) * t for a, b in zip(top_colour, bottom_colour))
    return paint


class Canvas:
    def __init__(self, width, height):
        self.w, self.h = width, height
        # Premultiplied RGBA per pixel, row 0 at the top.
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]

    def fill(self, shape, paint):
        """Composite `paint` (a colour tuple or a function of x, y) over
        the canvas wherever `shape` covers it."""
        x0, y0, x1, y1 = shape.bbox
        ix0, iy0 = max(0, math.floor(x0)), max(0, math.floor(y0))
        ix1, iy1 = min(self.w, math.ceil(x1)), min(self.h, math.ceil(y1))
        n = SUPERSAMPLE
        offsets = [(i + 0.5) / n for i in range(n)]
        total = n * n
        for py in range(iy0, iy1):
            for px in range(ix0, ix1):
                hits = 0
                for oy in offsets:
                    for ox in offsets:
                        if shape.contains(px + ox, py + oy):
                            hits += 1
                if hits == 0:
                    continue
                colour = paint(px + 0.5, py + 0.5) if callable(paint) else paint
                self._blend(px, py, colour, hits / total)

    def _blend(self, x, y, colour, coverage):
        r, g, b, a = colour
        a *= coverage
        dst = self.px[y * self.w + x]
        keep = 1.0 - a
        dst[0] = r * a + dst[0] * keep
        dst[1] = g * a + dst[1] * keep
        dst[2] = b * a + dst[2] * keep
        dst[3] = a + dst[3] * keep

    def to_bgra_rows(self):
        """Rows top to bottom, each a bytes object of straight-alpha BGRA."""
        rows = []
        for y in range(self.h):
            row = bytearray()
            for x in range(self.w):
                r, g, b, a = self.px[y * self.w + x]
                alpha = round(a * 255)
                if alpha == 0:
                    row += b"\0\0\0\0"
                    continue
                row += bytes((_channel(b / a), _channel(g / a),
                              _channel(r / a), alpha))
            rows.append(bytes(row))
        return rows


def _channel(value):
    return min(255, max(0, round(value * 255)))
