"""Writes a Windows .ico file holding one 32-bit image in classic BMP form.

Layout: ICONDIR (6 bytes), one ICONDIRENTRY (16 bytes), BITMAPINFOHEADER
(40 bytes, biHeight = twice the image height because the XOR bitmap and the
AND mask are stacked), the BGRA pixels bottom-up, then the 1-bpp AND mask
bottom-up with each row padded to 4 bytes. A mask bit is set where the
pixel is fully transparent, so old consumers that ignore alpha still see
the right outline.
"""

import struct

HEADER_SIZE = 6 + 16
INFO_HEADER_SIZE = 40


def mask_row_bytes(width):
    return ((width + 31) // 32) * 4


def ico_size(width, height):
    return (HEADER_SIZE + INFO_HEADER_SIZE + width * height * 4
            + mask_row_bytes(width) * height)


def encode_ico(width, height, bgra_rows):
    """bgra_rows: `height` rows, top first, each width*4 bytes of BGRA."""
    if not (1 <= width <= 256 and 1 <= height <= 256):
        raise ValueError("icon dimensions must be 1..256")
    if len(bgra_rows) != height or any(len(r) != width * 4 for r in bgra_rows):
        raise ValueError("pixel rows do not match the dimensions")

    xor = b"".join(reversed(bgra_rows))
    stride = mask_row_bytes(width)
    mask = bytearray()
    for row in reversed(bgra_rows):
        bits = bytearray(stride)
        for x in range(width):
            if row[x * 4 + 3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits

    image_size = INFO_HEADER_SIZE + len(xor) + len(mask)
    # A dimension of 256 is stored as 0 in the one-byte fields.
    icondir = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0,
                        1, 32, image_size, HEADER_SIZE)
    info = struct.pack("<IiiHHIIiiII", INFO_HEADER_SIZE, width, height * 2,
                       1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    data = icondir + entry + info + xor + bytes(mask)
    assert len(data) == ico_size(width, height)
    return data
