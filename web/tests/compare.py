#!/usr/bin/python3
"""Compares what the page reported for a run of scripts with what the
headless layrun wrote for the same scripts.

    compare.py NATIVE_DIR REPORT_DIR SCRIPT...

For each script: the page's run must have ended with the headless run's
status (given as SCRIPT=STATUS). For each `dump NAME` of the scripts: the
page's NAME must be the headless NAME byte for byte (.txt, .attr, .pix) or
pixel for pixel (.png). For a .png dump the canvas as it showed the screen
then, NAME.canvas.png, must show the same pixels once scaled down: the
centre of each screen pixel's place in the 4:3 picture rectangle has that
pixel's colour, except under the text cursor and the driver's pointer that
NAME.canvas.txt says the canvas shows, and the bars beside the rectangle are
black. Every printed page (layrun-print-N.png) must match too.

Prints a line per check and `N passed, N failed`; the exit status is 1 when
a check failed.
"""
import os
import sys

from PIL import Image

from checks import check, summary


def rgb(path):
    with Image.open(path) as im:
        return im.convert('RGB')


def same_picture(a, b):
    if a.size != b.size:
        return 'sizes %dx%d and %dx%d' % (a.size + b.size)
    pa, pb = a.load(), b.load()
    for y in range(a.size[1]):
        for x in range(a.size[0]):
            if pa[x, y] != pb[x, y]:
                return 'pixel (%d, %d) is %s, not %s' % (x, y, pb[x, y], pa[x, y])
    return ''


def picture_area(out_w, out_h):
    """The 4:3 picture rectangle the page draws into (web_picture_area)."""
    w, h = out_w, out_w * 3 // 4
    if h > out_h:
        h, w = out_h, out_h * 4 // 3
    w, h = max(w, 1), max(h, 1)
    return (out_w - w) // 2, (out_h - h) // 2, w, h


def masked(overlays, w):
    """The screen pixels the canvas may show otherwise: under the text
    cursor's cell and under the driver's pointer."""
    out = set()
    for line in overlays.splitlines():
        words = line.split()
        if len(words) != 3:
            continue
        a, b = int(words[1]), int(words[2])
        if words[0] == 'cursor':
            out |= {(a * 8 + dy, b * 8 + dx) for dy in range(8) for dx in range(8)}
        elif words[0] == 'pointer' and w == 640:
            out |= {((b // 8) * 8 + dy, (a // 8) * 8 + dx) for dy in range(8) for dx in range(8)}
        elif words[0] == 'pointer':
            out |= {(b + dy, a // 2 + dx) for dy in range(16) for dx in range(10)}
    return out


def same_when_scaled(screen, canvas, overlays):
    w, h = screen.size
    cw, ch = canvas.size
    rx, ry, rw, rh = picture_area(cw, ch)
    if rw < 2 * w or rh < 2 * h:
        return 'the canvas (%dx%d) is too small to tell the pixels apart' % (cw, ch)
    skip = masked(overlays, w)
    ps, pc = screen.load(), canvas.load()
    for y in range(h):
        for x in range(w):
            if (y, x) in skip:
                continue
            cx = rx + int((x + 0.5) * rw / w)
            cy = ry + int((y + 0.5) * rh / h)
            if pc[cx, cy] != ps[x, y]:
                return 'screen pixel (%d, %d) shows as %s at (%d, %d), not %s' % (x, y, pc[cx, cy], cx, cy, ps[x, y])
    for x, y in ((0, 0), (cw - 1, ch - 1)):
        inside = rx <= x < rx + rw and ry <= y < ry + rh
        if not inside and pc[x, y] != (0, 0, 0):
            return 'the bar at (%d, %d) is %s, not black' % (x, y, pc[x, y])
    return ''


def dumps_of(script):
    names = []
    with open(script) as f:
        for line in f:
            words = line.split(None, 1)
            if len(words) == 2 and words[0].lower() == 'dump':
                names.append(words[1].strip())
    return names


def main():
    native, reports = sys.argv[1:3]
    for arg in sys.argv[3:]:
        script, status = arg.rsplit('=', 1)
        base = os.path.basename(script)
        end = os.path.join(reports, 'end-' + base + '.txt')
        if not os.path.exists(end):
            check(base + ' ended', False, 'the page did not report its end')
            continue
        with open(end) as f:
            said = f.read()
        check(base + ' ended with status ' + status, said.startswith('status %s\n' % status), said.strip())
        for name in dumps_of(script):
            mine, theirs = os.path.join(native, name), os.path.join(reports, name)
            if not os.path.exists(theirs):
                check(name, False, 'the page did not write it')
                continue
            if not name.endswith('.png'):
                with open(mine, 'rb') as a, open(theirs, 'rb') as b:
                    check(name, a.read() == b.read(), 'differs from the headless dump')
                continue
            screen = rgb(mine)
            why = same_picture(screen, rgb(theirs))
            check(name, not why, why)
            shown = os.path.join(reports, name[:-4] + '.canvas')
            if not os.path.exists(shown + '.png') or not os.path.exists(shown + '.txt'):
                check(name + ' on the canvas', False, 'the page did not give the canvas')
                continue
            with open(shown + '.txt') as f:
                overlays = f.read()
            why = same_when_scaled(screen, rgb(shown + '.png'), overlays)
            check(name + ' on the canvas', not why, why)
    printed = sorted(n for n in os.listdir(native) if n.startswith('layrun-print-') and n.endswith('.png'))
    for name in printed:
        theirs = os.path.join(reports, name)
        if not os.path.exists(theirs):
            check('printed ' + name, False, 'the page did not offer it')
            continue
        why = same_picture(rgb(os.path.join(native, name)), rgb(theirs))
        check('printed ' + name, not why, why)
    first = os.path.join(reports, 'first-picture.txt')
    if os.path.exists(first):
        with open(first) as f:
            print('(the first picture appeared %s ms after the page opened)' % f.read().strip())
    return summary()


if __name__ == '__main__':
    sys.exit(main())
