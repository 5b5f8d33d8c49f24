#!/usr/bin/env python3
"""Decides from a window's picture (binary PPM) that the villager in view stands.

The villager's coat and hat are the picture's yellow: red and green bright,
blue low. Standing, its hat is a patch of that yellow well above the coat's
middle, over it; lying in any direction, the hat lies beside the coat,
below it, or above it by far less than standing (foreshortened along the
view). The coat is the largest yellow patch in the field's part of the
picture (left of the minimap and the map panel, above the HUD).

  villager_stands.py PICTURE.ppm
Prints what it measured; exits 0 when the villager stands, 1 when it does
not or cannot be found, 2 on a picture it cannot read.
"""
import sys

# The smallest patch that counts, and the coat's least size, in pixels of
# a 640 x 480 window.
MIN_PATCH = 40
MIN_COAT = 300
# Standing, the hat's middle is above the coat's by at least this share of
# the coat's width, and beside it by at most this share.
MIN_RISE = 0.55
MAX_SIDE = 0.5


def read_ppm(path):
    with open(path, 'rb') as f:
        data = f.read()
    fields = []
    at = 0
    while len(fields) < 4:
        while at < len(data) and data[at:at + 1].isspace():
            at += 1
        start = at
        while at < len(data) and not data[at:at + 1].isspace():
            at += 1
        if start == at:
            raise ValueError('truncated header')
        fields.append(data[start:at])
    if fields[0] != b'P6' or fields[3] != b'255':
        raise ValueError('not a binary 8-bit PPM')
    width, height = int(fields[1]), int(fields[2])
    pixels = data[at + 1:]
    if width <= 0 or height <= 0 or len(pixels) < width * height * 3:
        raise ValueError('pixels missing')
    return width, height, pixels


def yellow(r, g, b):
    return r >= 200 and g >= 170 and b <= 118 and r - b >= 110


def patches(width, height, pixels):
    """The yellow patches of the field's part: (count, x0, y0, x1, y1, cx, cy)."""
    # The minimap's disc at the top right, the map panel and the HUD below.
    right = width * 81 // 100
    bottom = height * 62 // 100
    inside = [[False] * right for _ in range(bottom)]
    for y in range(bottom):
        row = y * width * 3
        for x in range(right):
            i = row + x * 3
            inside[y][x] = yellow(pixels[i], pixels[i + 1], pixels[i + 2])
    found = []
    for y in range(bottom):
        for x in range(right):
            if not inside[y][x]:
                continue
            inside[y][x] = False
            stack = [(x, y)]
            count = sx = sy = 0
            x0, y0, x1, y1 = x, y, x, y
            while stack:
                px, py = stack.pop()
                count += 1
                sx += px
                sy += py
                x0, y0, x1, y1 = min(x0, px), min(y0, py), max(x1, px), max(y1, py)
                for nx, ny in ((px + 1, py), (px - 1, py), (px, py + 1), (px, py - 1)):
                    if 0 <= nx < right and 0 <= ny < bottom and inside[ny][nx]:
                        inside[ny][nx] = False
                        stack.append((nx, ny))
            if count >= MIN_PATCH:
                found.append((count, x0, y0, x1, y1, sx / count, sy / count))
    return found


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    try:
        width, height, pixels = read_ppm(argv[1])
    except (OSError, ValueError) as error:
        print(f'{argv[1]}: {error}', file=sys.stderr)
        return 2
    found = sorted(patches(width, height, pixels), reverse=True)
    if not found or found[0][0] < MIN_COAT:
        print(f'no villager in view: yellow patches {[p[:5] for p in found]}')
        return 1
    coat = found[0]
    coat_width = coat[3] - coat[1] + 1
    print(f'coat: {coat[0]} pixels, x {coat[1]}-{coat[3]}, y {coat[2]}-{coat[4]}')
    for patch in found[1:]:
        rise = (coat[6] - patch[6]) / coat_width
        side = abs(patch[5] - coat[5]) / coat_width
        print(f'patch: {patch[0]} pixels, x {patch[1]}-{patch[3]}, y {patch[2]}-{patch[4]}, '
              f'above the coat by {rise:.2f}, beside it by {side:.2f} of its width')
        if rise >= MIN_RISE and side <= MAX_SIDE:
            print('the villager stands: its hat is over its coat')
            return 0
    print('the villager does not stand: no hat over its coat')
    return 1


if __name__ == '__main__':
    sys.exit(main(sys.argv))
