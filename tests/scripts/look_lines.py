#!/usr/bin/env python3
"""Compares two X window dumps (xwd) of one paused picture, in the vga and the sharp look:
   look_lines.py VGA.xwd SHARP.xwd
Counts the local maxima of the row light down the vga picture (one per beam line that is not
black) and down the sharp one (at most one per frame row), and the vga picture's mean light over
the sharp one's (linear light). Prints them, and exits 1 unless the vga picture has 300 to 400
lines, more than one and a half times the sharp one's maxima, and its mean light is within 10 %
of the sharp one's."""
import struct
import sys


def read_xwd(path):
    data = open(path, 'rb').read()
    header = struct.unpack('>25I', data[:100])
    header_size, width, height, bytes_per_line, colours = (header[0], header[4], header[5],
                                                           header[12], header[19])
    size = header[11] // 8
    if size not in (3, 4):
        sys.exit('FAIL: %s has %d bits a pixel' % (path, header[11]))
    first = header_size + colours * 12
    rows = []
    for y in range(height):
        row = data[first + y * bytes_per_line:first + y * bytes_per_line + width * size]
        # The three colour bytes of each pixel (their order does not matter here).
        rows.append(row if size == 3 else bytes(b for i, b in enumerate(row) if i % 4 != 3))
    return width, height, rows


LINEAR = [((c / 255 + 0.055) / 1.055) ** 2.4 if c / 255 > 0.04045 else c / 255 / 12.92
          for c in range(256)]


def row_light(row):
    return sum(LINEAR[b] for b in row) / len(row)


def maxima(values):
    return sum(1 for y in range(1, len(values) - 1)
               if values[y] > values[y - 1] and values[y] >= values[y + 1])


def main():
    _, _, vga = read_xwd(sys.argv[1])
    _, _, sharp = read_xwd(sys.argv[2])
    light = [row_light(r) for r in vga]
    sharp_light = [row_light(r) for r in sharp]
    ratio = sum(light) / sum(sharp_light) if sum(sharp_light) > 0 else 0
    lines, sharp_lines = maxima(light), maxima(sharp_light)
    print('%d beam lines (sharp: %d), mean light %.3f of sharp' % (lines, sharp_lines, ratio))
    if not (300 <= lines <= 400 and lines > sharp_lines * 1.5 and 0.9 <= ratio <= 1.1):
        sys.exit(1)


main()
