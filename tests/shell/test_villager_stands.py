#!/usr/bin/env python3
"""villager_stands.py on small pictures of known answers: a coat with its hat
above it stands; with the hat beside it or below it, or with no coat of a
villager's size, it does not; a picture it cannot read is an error."""
import os
import subprocess
import sys
import tempfile

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'villager_stands.py')
WIDTH, HEIGHT = 640, 480
GROUND = (40, 120, 40)
YELLOW = (255, 240, 100)


def picture(boxes):
    """A binary PPM of the ground with yellow boxes (x0, y0, x1, y1), ends excluded."""
    pixels = bytearray(bytes(GROUND) * (WIDTH * HEIGHT))
    for x0, y0, x1, y1 in boxes:
        for y in range(y0, y1):
            for x in range(x0, x1):
                pixels[(y * WIDTH + x) * 3:(y * WIDTH + x) * 3 + 3] = bytes(YELLOW)
    return b'P6\n%d %d\n255\n' % (WIDTH, HEIGHT) + bytes(pixels)


# The coat is 20 x 30 at (200, 150); the hat 16 x 4.
COAT = (200, 150, 220, 180)
CASES = [
    ('hat over the coat', [COAT, (202, 136, 218, 140)], 0),
    ('hat beside the coat, as lying across the view', [COAT, (226, 160, 242, 164)], 1),
    ('hat below the coat, as lying toward the camera', [COAT, (202, 184, 218, 188)], 1),
    # A wide, low coat of 40 x 12 with the hat just above it: 0.35 of the
    # coat's width, below the 0.55 of one standing.
    ('hat only a little above a low coat, as lying along the view', [(200, 150, 240, 162), (212, 140, 228, 144)], 1),
    ('hat high above but off to the side: something else', [COAT, (222, 136, 238, 140)], 1),
    ('no coat of a villager\'s size', [(200, 150, 210, 160), (202, 136, 218, 140)], 1),
    ('the coat under the HUD, outside the field', [(200, 320, 220, 350), (202, 306, 218, 310)], 1),
]


def run(data):
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, 'frame.ppm')
        with open(path, 'wb') as f:
            f.write(data)
        return subprocess.run([sys.executable, SCRIPT, path], capture_output=True, text=True)


def main():
    failed = 0
    cases = [(what, picture(boxes), code) for what, boxes, code in CASES]
    cases.append(('a picture cut short', picture([COAT])[:1000], 2))
    cases.append(('no picture at all', b'P3\n1 1\n255\n0 0 0\n', 2))
    for what, data, code in cases:
        result = run(data)
        if result.returncode != code:
            failed += 1
            print(f'FAIL {what}: exit {result.returncode}, not {code}\n{result.stdout}{result.stderr}')
        else:
            print(f'ok   {what}')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
