#!/usr/bin/env python3
"""Reads the blocks of a GIF file: gif_blocks.py FILE
Prints "global G frames F local L loop N": G 1 when the file has a global colour table, F the
images, L those of them with a local colour table, N the NETSCAPE loop count (-1: none)."""
import sys


def skip_sub_blocks(data, i):
    while data[i]:
        i += data[i] + 1
    return i + 1


def main(path):
    data = open(path, 'rb').read()
    if data[:6] != b'GIF89a':
        sys.exit('FAIL: %s is not a GIF89a file' % path)
    flags = data[10]
    has_global = flags >> 7
    i = 13 + (3 * (2 << (flags & 7)) if has_global else 0)
    frames = local = 0
    loop = -1
    while data[i] != 0x3B:  # the trailer
        if data[i] == 0x21:  # an extension
            if data[i + 1] == 0xFF and data[i + 3:i + 11] == b'NETSCAPE':
                loop = data[i + 16] | data[i + 17] << 8
            i = skip_sub_blocks(data, i + 2)
        elif data[i] == 0x2C:  # an image
            image_flags = data[i + 9]
            frames += 1
            i += 10
            if image_flags >> 7:
                local += 1
                i += 3 * (2 << (image_flags & 7))
            i = skip_sub_blocks(data, i + 1)  # after the LZW code size
        else:
            sys.exit('FAIL: %s: unknown block 0x%02x at %d' % (path, data[i], i))
    print('global %d frames %d local %d loop %d' % (has_global, frames, local, loop))


main(sys.argv[1])
