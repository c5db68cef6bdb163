"""Independent readers for the checker: a strict parser of single-image
32-bit .ico files and a minimal PNG decoder (8-bit RGBA, non-interlaced),
enough to read back what icotool extracts."""

import struct
import zlib


class IcoImage:
    """width, height, info (BITMAPINFOHEADER fields), rows_rgba (top row
    first, each a list of (r, g, b, a)), mask_bits (top row first, lists of
    0/1)."""


def parse_single_ico(data):
    """Parses an icon file that must hold exactly one 32-bit BMP image;
    raises ValueError naming the first rule broken."""
    def need(condition, what):
        if not condition:
            raise ValueError(what)

    need(len(data) >= 62, "file shorter than the headers")
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    need((reserved, kind, count) == (0, 1, 1), "ICONDIR is not one icon image")
    w, h, colours, res, planes, bpp, size, offset = struct.unpack_from("<BBBBHHII", data, 6)
    need(colours == 0 and res == 0, "entry colour count / reserved not 0")
    need(planes == 1 and bpp == 32, "entry is not 1 plane, 32 bpp")
    need(offset == 22, "image does not follow the directory")
    need(offset + size == len(data), "entry size does not reach the file end")
    width, height = w or 256, h or 256

    info = struct.unpack_from("<IiiHHIIiiII", data, 22)
    need(info[0] == 40, "not a BITMAPINFOHEADER")
    need(info[1] == width and info[2] == 2 * height, "bitmap dims disagree with entry")
    need(info[3] == 1 and info[4] == 32 and info[5] == 0, "bitmap not 32 bpp BI_RGB")

    xor_size = width * height * 4
    stride = ((width + 31) // 32) * 4
    need(len(data) == 62 + xor_size + stride * height, "size is not header + XOR + AND")

    image = IcoImage()
    image.width, image.height, image.info = width, height, info
    rows = []
    for y in range(height):  # stored bottom-up
        start = 62 + y * width * 4
        raw = data[start:start + width * 4]
        rows.append([(raw[i + 2], raw[i + 1], raw[i], raw[i + 3])
                     for i in range(0, len(raw), 4)])
    image.rows_rgba = rows[::-1]
    masks = []
    base = 62 + xor_size
    for y in range(height):
        raw = data[base + y * stride:base + (y + 1) * stride]
        masks.append([(raw[x // 8] >> (7 - x % 8)) & 1 for x in range(width)])
    image.mask_bits = masks[::-1]
    return image


def decode_png_rgba(data):
    """Rows of (r, g, b, a), top first, from an 8-bit RGBA PNG."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack_from(">I4s", data, pos)
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour_type, _, _, interlace = header
    if (depth, colour_type, interlace) != (8, 6, 0):
        raise ValueError("PNG is not 8-bit RGBA, non-interlaced")
    raw = zlib.decompress(idat)
    stride = width * 4
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - 4] if i >= 4 else 0
            up = previous[i]
            up_left = previous[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - up_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                pred = left if pa <= pb and pa <= pc else (up if pb <= pc else up_left)
                line[i] = (line[i] + pred) & 255
        rows.append([tuple(line[i:i + 4]) for i in range(0, stride, 4)])
        previous = line
    return rows
