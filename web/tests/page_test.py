#!/usr/bin/python3
"""The browser test of the page's own rules, in headless Chromium driven
through its DevTools protocol (cdp.py), with real key events and a real file
chooser:

- script= plays only a script of the page's scripts/ folder, and report=
  sends only to a folder of the page's own server: every other address is
  refused with one line in the panel, and nothing is played or sent (a second
  server that lets any site read it logs what reaches it);
- an upload is checked as layrun's readers check its files and refused with
  the reason, a layout's two files go in together, a stored name is replaced
  only after a question, and a refused upload changes nothing stored;
- a layout changed since it was last saved makes the browser ask before the
  page is left, and nothing else does.

    page_test.py NATIVE_BUILD WEB_BUILD SCRATCH

The good layout and sequence files are the native build's samples. Prints a
line per check and `N passed, N failed`; the exit status is 1 when a check
failed.
"""
import os
import random
import subprocess
import sys
import time
import urllib.parse

from cdp import Browser

results = []


def check(name, ok, why=''):
    results.append(bool(ok))
    print(('ok     ' if ok else 'FAILED ') + name + ('' if ok else ': ' + why))


def serve(web, folder, *options):
    os.makedirs(folder)
    port_file = os.path.join(folder, 'port')
    server = subprocess.Popen(['/usr/bin/python3', os.path.join(os.path.dirname(__file__), 'server.py'), web,
                               folder, port_file, '--log', os.path.join(folder, 'requests.log')] + list(options))
    for _ in range(100):
        if os.path.exists(port_file):
            break
        time.sleep(0.1)
    with open(port_file) as f:
        return server, int(f.read())


def requests(folder):
    try:
        with open(os.path.join(folder, 'requests.log')) as f:
            return f.read().splitlines()
    except FileNotFoundError:
        return []


class Tester:
    def __init__(self, page, own_port, own_dir, foreign_port, foreign_dir, scratch):
        self.page = page
        self.base = 'http://127.0.0.1:%d/index.html' % own_port
        self.own_dir = own_dir
        self.foreign_port = foreign_port
        self.foreign_dir = foreign_dir
        self.scratch = scratch
        self.uploads = 0

    # ---- the page

    def open(self, query=''):
        self.page.drop_events('Page.loadEventFired')
        self.page.browser.send('Page.navigate', {'url': self.base + query}, self.page.session, wait=False)
        loaded = self.page.wait_event('Page.loadEventFired', timeout=30)
        self.page.wait_for("typeof Module !== 'undefined' && !!Module.calledRun", timeout=30)
        return loaded is not None

    def text(self, id):
        return self.page.evaluate("document.getElementById('%s').textContent" % id) or ''

    def stored(self):
        """The files of the browser's storage: name -> bytes as a list."""
        return self.page.evaluate(
            "(function() { var o = {}; FS.readdir('/data').forEach(function(n) {"
            "  if (n[0] !== '.' && FS.isFile(FS.stat('/data/' + n).mode)) o[n] = Array.from(FS.readFile('/data/' + n)); });"
            "  return o; })()")

    def key(self, name, code=None, text=None, vk=0):
        params = {'key': name, 'code': code or name, 'windowsVirtualKeyCode': vk}
        down = dict(params, type='keyDown')
        if text:
            down['text'] = text
        self.page.call('Input.dispatchKeyEvent', **down)
        self.page.call('Input.dispatchKeyEvent', **dict(params, type='keyUp'))
        time.sleep(0.06)

    def keys(self, *names):
        special = {'Right': ('ArrowRight', 39), 'Left': ('ArrowLeft', 37), 'Up': ('ArrowUp', 38),
                   'Down': ('ArrowDown', 40), 'Enter': ('Enter', 13), 'Esc': ('Escape', 27)}
        for n in names:
            if n == 'Space':
                self.key(' ', 'Space', ' ', 32)
            elif n in special:
                k, vk = special[n]
                self.key(k, k, '\r' if k == 'Enter' else None, vk)
            else:
                for c in n:
                    self.key(c, ('Key' + c.upper()) if c.isalpha() else 'Digit' + c, c, ord(c.upper()))

    # ---- the address

    def addresses(self):
        # The page's own script plays, as the control for what follows.
        ok = self.open('?script=scripts/web-quit.script&report=/report/')
        end = os.path.join(self.own_dir, 'end-web-quit.script.txt')
        for _ in range(200):
            if os.path.exists(end):
                break
            time.sleep(0.1)
        check('script=scripts/web-quit.script plays and reports its end', ok and os.path.exists(end))
        os.remove(end) if os.path.exists(end) else None
        f = self.foreign_port
        refused_scripts = [
            ('another site', 'http://127.0.0.1:%d/scripts/web-quit.script' % f),
            ('another site, the scheme left out', '//127.0.0.1:%d/scripts/web-quit.script' % f),
            ('another site behind a backslash', '/\\127.0.0.1:%d/scripts/web-quit.script' % f),
            ('a data address', 'data:text/plain,key%20Space'),
            ('a path from the root', '/scripts/web-quit.script'),
            ('the folder above', 'scripts/../scripts/web-quit.script'),
            ('a file beside the folder', 'index.html'),
            ('a good name before a bad one', 'scripts/web-quit.script,http://127.0.0.1:%d/scripts/web-quit.script' % f),
        ]
        for what, value in refused_scripts:
            self.open('?script=%s&report=/report/' % urllib.parse.quote(value, safe=''))
            time.sleep(1.5)
            log = self.text('log')
            played = self.page.evaluate('Module.layrunScriptName')
            check('script= refused: ' + what,
                  log.count('Refused script=') == 1 and 'Refused script=' in self.text('status') and not played
                  and not os.path.exists(end) and not requests(self.foreign_dir),
                  'log %r, playing %r, the other site saw %r' % (log, played, requests(self.foreign_dir)))
        refused_reports = [
            ('another site', 'http://127.0.0.1:%d/report/' % f),
            ('another site, the scheme left out', '//127.0.0.1:%d/report/' % f),
            ('another site behind a backslash', '/\\127.0.0.1:%d/report/' % f),
            ('the folder above', '/report/../report/'),
        ]
        for what, value in refused_reports:
            before = [r for r in requests(self.own_dir) if r.startswith('PUT')]
            self.open('?script=scripts/web-quit.script&report=%s' % urllib.parse.quote(value, safe=''))
            ended = self.page.wait_for("document.getElementById('status').textContent.indexOf('has ended') >= 0")
            time.sleep(0.5)
            sent = [r for r in requests(self.own_dir) if r.startswith('PUT')]
            check('report= refused: ' + what,
                  ended and 'Refused report=' in self.text('log') and not requests(self.foreign_dir)
                  and sent == before,
                  'log %r, the other site saw %r' % (self.text('log'), requests(self.foreign_dir)))

    # ---- uploads

    def upload(self, files, answer=None):
        """Chooses `files` ((name, bytes)...) in the page's file chooser; with
        `answer` ('replace' or 'keep') answers the question that must come.
        The panel's message afterwards, and the question as it was asked."""
        self.uploads += 1
        folder = os.path.join(self.scratch, 'upload-%d' % self.uploads)
        os.makedirs(folder)
        paths = []
        for name, data in files:
            paths.append(os.path.join(folder, name))
            with open(paths[-1], 'wb') as out:
                out.write(data)
        self.page.evaluate("document.getElementById('files-message').textContent = ''")
        root = self.page.call('DOM.getDocument')['root']['nodeId']
        node = self.page.call('DOM.querySelector', nodeId=root, selector='#upload')['nodeId']
        self.page.call('DOM.setFileInputFiles', files=paths, nodeId=node)
        self.page.wait_for("document.getElementById('files-message').textContent !== '' || "
                           "!document.getElementById('question').hidden", timeout=10)
        question = ''
        if not self.page.evaluate("document.getElementById('question').hidden"):
            question = self.text('question-text')
            if answer:
                self.page.evaluate("document.getElementById('%s').click()" % answer)
                self.page.wait_for("document.getElementById('files-message').textContent !== ''", timeout=10)
        return self.text('files-message'), question

    def uploads_checked(self, native):
        def sample(name):
            with open(os.path.join(native, 'samples', name), 'rb') as f:
                return f.read()
        lyt, scr, ato = sample('DEMO.LYT'), sample('DEMO.SCR'), sample('DEMO.ATO')

        def changed(data, at, value):
            b = bytearray(data)
            b[at] = value
            return bytes(b)

        def sequence(trains, cars=(1,), speeds=(2,), heading=3):
            b = bytearray(18089)
            b[0] = trains
            for t, n in enumerate(cars):
                b[1 + t] = n
            for t, n in enumerate(speeds):
                b[5 + t] = n
            b[73] = heading & 0xFF
            return bytes(b)

        junk = bytes(random.Random(21).randrange(256) for _ in range(18089))
        junk = bytes([200]) + junk[1:]
        self.open()
        self.page.wait_for("!document.getElementById('upload').disabled")
        refused = [
            ('a short layout file replaces nothing',
             [('KEEPME.LYT', lyt[:1000]), ('KEEPME.SCR', scr)],
             ['KEEPME.LYT is 1000 bytes long, and a layout file has 1227.',
              'KEEPME.SCR is not taken without KEEPME.LYT.']),
            ('a short layout file of a stored name',
             [('DEMO.LYT', lyt[:1226]), ('DEMO.SCR', scr)],
             ['DEMO.LYT is 1226 bytes long, and a layout file has 1227.']),
            ('a layout file of another grid',
             [('GRID.LYT', changed(lyt, 134, 38)), ('GRID.SCR', scr)],
             ['GRID.LYT stores 38 columns and 25 rows, and a layout file 39 and 25.']),
            ('a picture file that is none',
             [('PIC.LYT', lyt), ('PIC.SCR', changed(scr, 0, 7))],
             ['PIC.SCR starts with the byte 7, and a picture file with 0.', 'PIC.LYT is not taken without PIC.SCR.']),
            ('a short picture file',
             [('SHORT.LYT', lyt), ('SHORT.SCR', scr[:5000])],
             ['SHORT.SCR is 5000 bytes long, and a picture file has 32129.']),
            ('half a layout', [('HALF.LYT', lyt)],
             ['HALF.LYT came without HALF.SCR: a layout is uploaded as its two files together.']),
            ('a sequence file of the wrong size', [('SIZE.ATO', ato[:18000])],
             ['SIZE.ATO is 18000 bytes long, and a sequence file has 18089.']),
            ('a sequence file one byte long', [('LONG.ATO', ato + b'\0')],
             ['LONG.ATO is 18090 bytes long, and a sequence file has 18089.']),
            ('a sequence file of zeros', [('ZERO.ATO', bytes(18089))], ['ZERO.ATO holds 0 trains, not 1 to 4.']),
            ('a sequence file of junk', [('JUNK.ATO', junk)], ['JUNK.ATO holds 200 trains, not 1 to 4.']),
            ('a sequence of too many cars', [('CARS.ATO', sequence(2, cars=(1, 9), speeds=(2, 2)))],
             ['CARS.ATO gives train 2 9 cars, not 1 to 4.']),
            ('a sequence of an unknown speed class', [('CLASS.ATO', sequence(1, speeds=(7,)))],
             ['CLASS.ATO gives train 1 the speed class 7, not 1 to 4.']),
            ('a sequence of an unknown heading', [('HEAD.ATO', sequence(1, heading=77))],
             ['HEAD.ATO gives car 1 of train 1 the heading 77, which is none of the eight.']),
            ('a name that is no layout or sequence', [('TOOLONGNAME.LYT', lyt), ('notes.txt', b'x')],
             ['TOOLONGNAME.LYT is not NAME.LYT', 'notes.txt is not NAME.LYT']),
        ]
        for what, files, said in refused:
            before = self.stored()
            message, question = self.upload(files)
            after = self.stored()
            missing = [s for s in said if s not in message]
            check('upload refused: ' + what,
                  not missing and 'Uploaded' not in message and not question and after == before,
                  'said %r (missing %r), asked %r, storage %s' % (message, missing, question,
                                                                 'kept' if after == before else 'changed'))
        # New names go in at once, the two files of a layout together.
        before = self.stored()
        message, question = self.upload([('NEW.LYT', lyt), ('NEW.SCR', scr), ('NEW.ATO', ato)])
        after = self.stored()
        check('upload of new files',
              message == 'Uploaded NEW.ATO, NEW.LYT, NEW.SCR.' and not question and after.get('NEW.LYT') == list(lyt)
              and after.get('NEW.SCR') == list(scr) and after.get('NEW.ATO') == list(ato)
              and {k: v for k, v in after.items() if not k.startswith('NEW.')} == before,
              'said %r, asked %r' % (message, question))
        # A stored name is replaced only when the question says so.
        new_lyt, new_scr = changed(lyt, 142, 1), changed(scr, 129, 0x33)
        before = self.stored()
        message, question = self.upload([('demo.lyt', new_lyt), ('DEMO.SCR', new_scr)], answer='keep')
        check('upload of a stored name asks, and Keep keeps it',
              'DEMO.LYT' in question and 'DEMO.SCR' in question and message.startswith('Nothing uploaded')
              and self.stored() == before, 'asked %r, said %r' % (question, message))
        message, question = self.upload([('demo.lyt', new_lyt), ('DEMO.SCR', new_scr)], answer='replace')
        after = self.stored()
        check('upload of a stored name asks, and Replace replaces it',
              question and message == 'Uploaded DEMO.LYT, DEMO.SCR.' and after.get('DEMO.LYT') == list(new_lyt)
              and after.get('DEMO.SCR') == list(new_scr), 'asked %r, said %r' % (question, message))
        # What was stored is in the browser's storage at the next visit.
        self.page.evaluate('Module.layrunSaveStorage()', await_promise=True)
        self.open()
        kept = self.stored()
        check('uploads are kept for the next visit',
              kept.get('DEMO.LYT') == list(new_lyt) and kept.get('NEW.ATO') == list(ato))

    # ---- leaving

    def leave(self):
        """Loads the page again: whether the browser asked first (the
        question is answered with Stay)."""
        self.page.drop_events('Page.javascriptDialogOpening')
        self.page.drop_events('Page.loadEventFired')
        self.page.browser.send('Page.navigate', {'url': self.base}, self.page.session, wait=False)
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            dialog = self.page.wait_event('Page.javascriptDialogOpening', timeout=0.2)
            if dialog is not None:
                self.page.call('Page.handleJavaScriptDialog', accept=False)
                return dialog.get('type')
            if self.page.wait_event('Page.loadEventFired', timeout=0.2) is not None:
                self.page.wait_for("typeof Module !== 'undefined' && !!Module.calledRun", timeout=30)
                return None
        return 'neither a question nor a new page'

    def leaving_guarded(self):
        self.page.call('Emulation.setFocusEmulationEnabled', enabled=True)
        self.open()
        self.page.evaluate("document.getElementById('screen').focus()")
        self.keys('Space')
        time.sleep(0.5)
        asked = self.leave()
        check('nothing changed: the page is left without a question', asked is None, 'asked %r' % asked)
        self.page.evaluate("document.getElementById('screen').focus()")
        # Past the title, Create > Layout: the straight piece from the
        # palette, laid at the cursor; Esc leaves the tool.
        self.keys('Space', 'Right', 'Right', 'Down', 'Enter')
        time.sleep(0.5)
        self.keys(*(['Right'] * 19 + ['Up'] * 8 + ['Space', 'Left', 'Space', 'Esc']))
        self.page.wait_for('Module.layrunUnsaved === true', timeout=10)
        asked = self.leave()
        stayed = self.page.evaluate('Module.layrunUnsaved === true')
        check('a track laid: the browser asks before the page is left', asked == 'beforeunload' and stayed,
              'asked %r, still there %r' % (asked, stayed))
        # File > Save as GUARD.
        self.keys('Right', 'Down', 'Down', 'Enter')
        time.sleep(0.5)
        self.keys('GUARD', 'Enter')
        saved = self.page.wait_for('Module.layrunUnsaved === false', timeout=15)
        self.keys('Space')
        time.sleep(0.5)
        asked = self.leave()
        check('saved: the page is left without a question', saved and asked is None, 'asked %r' % asked)


def main():
    native, web, scratch = (os.path.abspath(a) for a in sys.argv[1:4])
    own_dir, foreign_dir = os.path.join(scratch, 'own'), os.path.join(scratch, 'foreign')
    own, own_port = serve(web, own_dir)
    foreign, foreign_port = serve(web, foreign_dir, '--any-origin')
    try:
        with Browser(['--window-size=1400,1000'], os.path.join(scratch, 'profile'),
                     os.path.join(scratch, 'chromium-page-test.log')) as browser:
            page = browser.open_page()
            page.call('Page.enable')
            t = Tester(page, own_port, own_dir, foreign_port, foreign_dir, scratch)
            t.addresses()
            t.uploads_checked(native)
            t.leaving_guarded()
    finally:
        own.kill()
        foreign.kill()
        own.wait()
        foreign.wait()
    failed = results.count(False)
    print('%d passed, %d failed' % (len(results) - failed, failed))
    return 1 if failed or not results else 0


if __name__ == '__main__':
    sys.exit(main())
