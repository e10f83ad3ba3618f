#!/usr/bin/python3
"""The browser test of the page's recordings, in headless Chromium driven
through its DevTools protocol (cdp.py) with a real click: the Record button,
pressed while the page plays web-record.script (during its first wait, on
the title screen), records the screen until the program ends; the page then
offers the GIF for download, and it shows the frames of the headless
layrun's --record of the same script.

The page encodes with omggif, the native programs with giflib, so the two
files are compared as a viewer shows them, not byte for byte: the same
pictures, pixel for pixel, in the same order (the page's from the frame its
recording started on), each shown about as long. The page plays the script
in real time, where a screen that the program shows for less than a display
frame or two (between a train's two steps) may fall on a display frame of
its own or not, so a picture of at most SHORT_MS in either recording may be
missing from the other, MAX_SHORT_MISSING of them in all; each frame's delay
is within DELAY_SLACK_MS of the native one's, all of them within
TOTAL_SLACK_MS (the first, waiting for the click, and the last, the
program's end, apart).

    record_test.py NATIVE_BUILD WEB_BUILD SCRATCH

Prints a line per check and `N passed, N failed`; the exit status is 1 when
a check failed.
"""
import glob
import os
import shutil
import subprocess
import sys
import time

from PIL import Image

import server
from checks import check, summary
from cdp import Browser
from play import QUESTION

SCRIPT = 'web-record.script'
DELAY_SLACK_MS = 100
TOTAL_SLACK_MS = 400
SHORT_MS = 40
MAX_SHORT_MISSING = 4
END_LIMIT_S = 90




def frames(path):
    """The GIF's frames as a viewer shows them: (RGB bytes, delay in ms)."""
    out = []
    with Image.open(path) as im:
        for i in range(im.n_frames):
            im.seek(i)
            out.append((im.convert('RGB').tobytes(), im.info.get('duration', 0)))
    return out


def distinct(frames_):
    """Frames that change nothing (the time of a screen that came back)
    joined to the frame before."""
    out = []
    for picture, delay in frames_:
        if out and out[-1][0] == picture:
            out[-1] = (picture, out[-1][1] + delay)
        else:
            out.append((picture, delay))
    return out


def align(native, page):
    """The frames of the two recordings paired by picture, a short frame of
    either that the other lacks passed over (its time given to the frame
    before): the pairs, how many were passed over, and the index in
    `native` where they part (None when they do not)."""
    pairs, missing = [], 0
    i = j = 0
    while i < len(native) and j < len(page):
        if native[i][0] == page[j][0]:
            pairs.append([native[i][1], page[j][1]])
            i, j = i + 1, j + 1
        elif pairs and page[j][1] <= SHORT_MS and (j + 1 < len(page) and page[j + 1][0] == native[i][0]):
            pairs[-1][1] += page[j][1]
            j, missing = j + 1, missing + 1
        elif pairs and native[i][1] <= SHORT_MS and (i + 1 < len(native) and native[i + 1][0] == page[j][0]):
            pairs[-1][0] += native[i][1]
            i, missing = i + 1, missing + 1
        else:
            return pairs, missing, i
    return pairs, missing, (None if i == len(native) and j == len(page) else i)


def native_recording(native, scratch):
    folder = os.path.join(scratch, 'native')
    os.makedirs(folder)
    for f in glob.glob(os.path.join(native, 'pictures', '*.pic')) + [os.path.join(native, 'samples', 'layrun.ttl')] + \
            glob.glob(os.path.join(native, 'samples', 'DEMO*.*')):
        shutil.copy(f, folder)
    subprocess.run([os.path.join(native, 'layrun'), '--headless', '--script',
                    os.path.join(os.path.dirname(os.path.abspath(__file__)), SCRIPT), '--record', 'native.gif'],
                   cwd=folder, check=True, stderr=subprocess.DEVNULL)
    return os.path.join(folder, 'native.gif')


def page_recording(page, port, reports):
    """Plays the script in the page and presses Record on the title screen:
    the GIF the page reported, or None."""
    page.browser.send('Page.navigate', {'url': 'http://127.0.0.1:%d/index.html?script=scripts/%s&report=/report/' % (
        port, SCRIPT)}, page.session, wait=False)
    # The visitor agrees to the script.
    dialog = page.wait_event('Page.javascriptDialogOpening', timeout=30)
    asked = dialog is not None and dialog.get('message') == QUESTION
    if dialog is not None:
        page.call('Page.handleJavaScriptDialog', accept=asked)
    check('the page asks before it plays the script', asked, 'asked %r' % (dialog or {}).get('message'))
    ready = page.wait_for("typeof Module !== 'undefined' && !!Module.calledRun && "
                          "!document.getElementById('record').disabled", timeout=30)
    check('the Record button is there once the program runs', ready)
    time.sleep(0.3)   # the title screen is up
    box = page.evaluate("(function() { var r = document.getElementById('record').getBoundingClientRect();"
                        " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
    for kind in ('mousePressed', 'mouseReleased'):
        page.call('Input.dispatchMouseEvent', type=kind, x=box[0], y=box[1], button='left', clickCount=1)
    recording = page.wait_for("document.getElementById('record').textContent === 'Stop recording'", timeout=5)
    check('a click on Record starts a recording', recording,
          'the button says %r' % page.evaluate("document.getElementById('record').textContent"))
    end = os.path.join(reports, 'end-%s.txt' % SCRIPT)
    deadline = time.monotonic() + END_LIMIT_S
    while not os.path.exists(end) and time.monotonic() < deadline:
        time.sleep(0.2)
    check('the script plays to its end', os.path.exists(end))
    offered = page.evaluate("Array.from(document.querySelectorAll('#recordings a')).map(function(a) {"
                            " return a.download + ' ' + a.href.slice(0, 5); })")
    check('the end of the program ends the recording, offered for download', offered == ['layrun-1.gif blob:'],
          'the panel offers %r' % offered)
    stopped = page.evaluate("document.getElementById('record').textContent === 'Record' && "
                            "document.getElementById('record').disabled")
    check('the button is Record again, and off once the program has ended', stopped)
    gif = os.path.join(reports, 'layrun-1.gif')
    return gif if os.path.exists(gif) else None


def compare(native_gif, page_gif):
    native = distinct(frames(native_gif))
    page = distinct(frames(page_gif))
    start = next((i for i, f in enumerate(native) if f[0] == page[0][0]), None)
    check('the page\'s first frame is a screen of the native recording', start is not None)
    if start is None:
        return
    pairs, missing, parted = align(native[start:], page)
    check('the same pictures in the same order (%d frames, %d short ones in one of them only)' % (len(pairs), missing),
          parted is None and missing <= MAX_SHORT_MISSING,
          'they part at the native frame %s' % (start + parted) if parted is not None else '%d missing' % missing)
    if parted is not None or len(pairs) < 3:
        return
    inner = pairs[1:-1]
    worst = max(abs(a - b) for a, b in inner)
    check('each frame shown about as long (at most %d ms apart)' % DELAY_SLACK_MS, worst <= DELAY_SLACK_MS,
          'one is %d ms apart' % worst)
    total = abs(sum(a for a, _ in inner) - sum(b for _, b in inner))
    check('all of them about as long (at most %d ms apart)' % TOTAL_SLACK_MS, total <= TOTAL_SLACK_MS,
          '%d ms apart' % total)


def main():
    native, web, scratch = (os.path.abspath(a) for a in sys.argv[1:4])
    os.makedirs(scratch, exist_ok=True)
    native_gif = native_recording(native, scratch)
    reports = os.path.join(scratch, 'reports')
    reports_server, port = server.start(web, reports, '--scripts', os.path.dirname(os.path.abspath(__file__)))
    try:
        with Browser(['--window-size=1400,1000', '--autoplay-policy=no-user-gesture-required'],
                     os.path.join(scratch, 'profile'), os.path.join(scratch, 'chromium-record-test.log')) as browser:
            page = browser.open_page()
            page.call('Page.enable')
            page_gif = page_recording(page, port, reports)
    finally:
        reports_server.kill()
        reports_server.wait()
    check('the page sent its recording', page_gif is not None)
    if page_gif:
        compare(native_gif, page_gif)
    return summary()


if __name__ == '__main__':
    sys.exit(main())
