#!/usr/bin/env python3
"""Checks a picture of the main window: its size, and whether the event grid shows rows.

usage: check-window-picture.py PICTURE.png (--rows | --no-rows)

The grid's place in the picture follows from the window's design at 866 by 579: the grid pane
starts below the filter bar (50 pixels) inside a margin of 5, under a header 26 pixels high,
and each row is 20 pixels high. A row band counts as shown when it holds text: enough pixels
that stand out from the band's own background (so the selected row counts too). --rows asks for
every band that fits the pane to be shown, --no-rows for none.
"""
import struct
import sys
import zlib

WIDTH, HEIGHT = 866, 579
GRID_LEFT, GRID_TOP, GRID_WIDTH, GRID_HEIGHT = 5, 55, 748, 300
HEADER, ROW, PICTURE_COLUMN = 26, 20, 40
INK_PIXELS = 20  # a few characters of text


def read_png(path):
    """The picture as (width, height, rows of (r, g, b) tuples); 8-bit RGB or RGBA only."""
    data = open(path, 'rb').read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        sys.exit(f'{path}: not a PNG picture')
    pos, chunks, header = 8, [], None
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b'IHDR':
            header = struct.unpack('>IIBBBBB', body)
        elif kind == b'IDAT':
            chunks.append(body)
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        sys.exit(f'{path}: only 8-bit RGB(A) pictures without interlacing are read here')
    step = 3 if colour == 2 else 4
    raw = zlib.decompress(b''.join(chunks))
    stride = width * step
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        line = bytearray(raw[start + 1:start + 1 + stride])
        for x in range(stride):
            left = line[x - step] if x >= step else 0
            up = previous[x]
            corner = previous[x - step] if x >= step else 0
            if kind == 1:
                line[x] = (line[x] + left) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + up) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                pred = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[x] = (line[x] + pred) & 0xFF
        rows.append([tuple(line[x:x + 3]) for x in range(0, stride, step)])
        previous = line
    return width, height, rows


def shown_rows(rows):
    """Per row band that fits the grid pane: whether it holds text."""
    bands = (GRID_HEIGHT - HEADER) // ROW
    shown = []
    for band in range(bands):
        top = GRID_TOP + HEADER + band * ROW
        pixels = [rows[y][x] for y in range(top + 2, top + ROW - 2)
                  for x in range(GRID_LEFT + PICTURE_COLUMN, GRID_LEFT + GRID_WIDTH - 20)]
        counts = {}
        for p in pixels:
            counts[p] = counts.get(p, 0) + 1
        background = max(counts, key=counts.get)
        ink = sum(1 for p in pixels if sum(abs(a - b) for a, b in zip(p, background)) > 150)
        shown.append(ink >= INK_PIXELS)
    return shown


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in ('--rows', '--no-rows'):
        sys.exit(__doc__)
    path, want_rows = sys.argv[1], sys.argv[2] == '--rows'
    width, height, rows = read_png(path)
    if (width, height) != (WIDTH, HEIGHT):
        sys.exit(f'{path}: picture is {width} by {height}, not the designed {WIDTH} by {HEIGHT}')
    shown = shown_rows(rows)
    count = sum(shown)
    if want_rows and count != len(shown):
        sys.exit(f'{path}: the grid shows text in {count} of its {len(shown)} row bands')
    if not want_rows and count:
        sys.exit(f'{path}: the grid should be empty, yet {count} row bands show text')
    print(f'{path}: {width}x{height}, grid rows with text: {count} of {len(shown)}')


if __name__ == '__main__':
    main()
