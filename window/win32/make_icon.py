#!/usr/bin/env python3
"""Writes the program's icon, a blue disc with a white "IP", as a 32 x 32
icon file with 32-bit colour: the same picture the Qt window draws for itself.
Usage: make_icon.py OUT.ico"""
import struct
import sys

SIZE = 32
# 5 x 7 letters, drawn at twice their size.
LETTERS = {
    "I": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"],
    "P": ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
}


def pixels():
    blue, white = (0x1E, 0x5A, 0xA8, 0xFF), (0xFF, 0xFF, 0xFF, 0xFF)
    image = [[(0, 0, 0, 0)] * SIZE for _ in range(SIZE)]
    centre, radius = 15.5, 15.0
    for y in range(SIZE):
        for x in range(SIZE):
            if (x - centre) ** 2 + (y - centre) ** 2 <= radius ** 2:
                image[y][x] = blue
    scale, gap = 2, 2
    width = 2 * 5 * scale + gap
    left, top = (SIZE - width) // 2, (SIZE - 7 * scale) // 2
    for n, letter in enumerate("IP"):
        for row, line in enumerate(LETTERS[letter]):
            for column, mark in enumerate(line):
                if mark != "#":
                    continue
                for dy in range(scale):
                    for dx in range(scale):
                        x = left + n * (5 * scale + gap) + column * scale + dx
                        image[top + row * scale + dy][x] = white
    return image


def icon(image):
    # Rows bottom-up; colour as blue, green, red, alpha; then a one-bit mask
    # (all clear: the alpha channel decides) in rows of 4 bytes.
    colour = b"".join(struct.pack("BBBB", b, g, r, a) for row in reversed(image) for (r, g, b, a) in row)
    mask = bytes(SIZE // 8 * SIZE)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    data = header + colour + mask
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(data), 6 + 16)
    return directory + data


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as out:
        out.write(icon(pixels()))
