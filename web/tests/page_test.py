#!/usr/bin/python3
"""The browser test of the page's own rules, in headless Chromium driven
through its DevTools protocol (cdp.py), with real key events and a real file
chooser:

- the page as built carries no scripts; script= asks the visitor before it
  plays anything, once for a whole list, and nothing is played after No;
- script= plays only a script of the page's scripts/ folder, and report=
  sends only to a folder below the page's own (the panel says where): every
  other address is refused with one line in the panel, and nothing is played
  or sent (a second server that lets any site read it logs what reaches it);
- an upload is read only when it has exactly its format's size, is checked as
  layrun's readers check its files and refused with the reason, a layout's
  two files go in together, a stored name is replaced only after a question,
  and a refused upload changes nothing stored;
- two pages of one browser save and upload in both orders and neither loses
  the other's files, each sees the other's at once; a copy of the page in
  another folder has a storage of its own, and takes over what the storage
  of the page's earlier builds held;
- a write that the browser does not keep (its quota, or its storage closed
  as when the site's data is cleared) fails for the program ("Unable to
  process file") and for an upload, with a line in the panel, and the
  browser still asks before the page is left;
- a layout changed since it was last saved makes the browser ask before the
  page is left, and nothing else does.

    page_test.py NATIVE_BUILD WEB_BUILD SCRATCH

The good layout and sequence files are the native build's samples. Prints a
line per check and `N passed, N failed`; the exit status is 1 when a check
failed.
"""
import hashlib
import os
import random
import sys
import time
import urllib.error
import urllib.parse
import urllib.request

import server
from checks import check, summary
from cdp import Browser
from play import QUESTION

HERE = os.path.dirname(os.path.abspath(__file__))
# What the panel says when the browser's quota refuses a write.
NO_ROOM = "there is no room left in the browser's storage for this page"



def digest(data):
    return hashlib.sha256(data).hexdigest()


def serve(web, folder, *options):
    return server.start(web, folder, '--log', os.path.join(folder, 'requests.log'), *options)


def requests(folder):
    try:
        with open(os.path.join(folder, 'requests.log')) as f:
            return f.read().splitlines()
    except FileNotFoundError:
        return []


def wait_file(path, seconds=30):
    deadline = time.monotonic() + seconds
    while not os.path.exists(path) and time.monotonic() < deadline:
        time.sleep(0.1)
    return os.path.exists(path)


def read_text(path):
    with open(path, encoding='utf-8') as f:
        return f.read()


# What a folder's storage holds: name -> SHA-256 of the bytes; None when
# there is no storage for the folder. Opens no database that is not there.
STORED_JS = """(async function(name) {
  var list = await indexedDB.databases();
  if (!list.some(function(d) { return d.name === name; })) return null;
  var db = await new Promise(function(ok, fail) {
    var r = indexedDB.open(name); r.onsuccess = function() { ok(r.result); }; r.onerror = function() { fail(r.error); };
  });
  try {
    var files = await new Promise(function(ok, fail) {
      var out = [], tx = db.transaction('files');
      tx.objectStore('files').openCursor().onsuccess = function(e) {
        var c = e.target.result; if (!c) return; out.push(c.value); c.continue();
      };
      tx.oncomplete = function() { ok(out); }; tx.onabort = function() { fail(tx.error); };
    });
    var o = {};
    for (var f of files) o[f.name] = Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', f.bytes)))
      .map(function(b) { return b.toString(16).padStart(2, '0'); }).join('');
    return o;
  } finally { db.close(); }
})(%s)"""

# The data folder of the running page: name -> SHA-256.
FOLDER_JS = """(async function() {
  var o = {};
  for (var n of FS.readdir('/data')) {
    if (n[0] === '.' || !FS.isFile(FS.stat('/data/' + n).mode)) continue;
    o[n] = Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', FS.readFile('/data/' + n))))
      .map(function(b) { return b.toString(16).padStart(2, '0'); }).join('');
  }
  return o;
})()"""

# What IDBFS of the page's earlier builds left: one database "/data" for the
# whole origin, its store FILE_DATA keyed by path.
OLD_STORAGE_JS = """new Promise(function(ok, fail) {
  var r = indexedDB.open('/data', 21);
  r.onupgradeneeded = function() { r.result.createObjectStore('FILE_DATA').createIndex('timestamp', 'timestamp'); };
  r.onsuccess = function() {
    var db = r.result, tx = db.transaction('FILE_DATA', 'readwrite'), store = tx.objectStore('FILE_DATA');
    store.put({ timestamp: new Date(), mode: 16877 }, '/data');
    store.put({ timestamp: new Date(), mode: 33206, contents: new Uint8Array(%s) }, '/data/%s');
    tx.oncomplete = function() { db.close(); ok(true); };
    tx.onabort = function() { fail(tx.error); };
  };
  r.onerror = function() { fail(r.error); };
})"""


class Site:
    """The servers and the scratch folder that the pages share."""

    def __init__(self, own_port, own_dir, foreign_port, foreign_dir, scratch, web):
        self.own_port = own_port
        self.origin = 'http://127.0.0.1:%d' % own_port
        self.own_dir = own_dir
        self.foreign_port = foreign_port
        self.foreign_dir = foreign_dir
        self.scratch = scratch
        self.web = web
        self.uploads = 0

    def puts(self):
        return [r for r in requests(self.own_dir) if r.startswith('PUT')]


class Tester:
    def __init__(self, page, site, origin='', reports=''):
        self.page = page
        self.site = site
        self.origin = origin or site.origin   # the server of the page
        self.reports = reports or site.own_dir
        self.folder = '/'

    # ---- the page

    def open(self, query='', answer=False, folder='/'):
        """Opens the page of `folder` with `query`. The page's question
        before a script is answered with OK when `answer`, else with Cancel;
        a question before the last page is left is answered with Leave.
        Whether the page loaded, and the questions it asked before a script."""
        self.folder = folder
        self.page.drop_events('Page.loadEventFired')
        self.page.drop_events('Page.javascriptDialogOpening')
        self.page.browser.send('Page.navigate', {'url': self.origin + folder + 'index.html' + query},
                               self.page.session, wait=False)
        asked = []
        loaded = False
        deadline = time.monotonic() + 30
        while not loaded and time.monotonic() < deadline:
            dialog = self.page.wait_event('Page.javascriptDialogOpening', timeout=0.1)
            if dialog is not None:
                leaving = dialog.get('type') == 'beforeunload'
                if not leaving:
                    asked.append(dialog.get('message'))
                self.page.call('Page.handleJavaScriptDialog', accept=leaving or answer)
                continue
            loaded = self.page.wait_event('Page.loadEventFired', timeout=0.1) is not None
        self.page.wait_for("typeof Module !== 'undefined' && !!Module.calledRun", timeout=30)
        return loaded, asked

    def text(self, id):
        return self.page.evaluate("document.getElementById('%s').textContent" % id) or ''

    def stored(self, folder=None):
        """What the browser's storage of `folder` (the page's own by
        default) holds: name -> SHA-256; {} when there is none."""
        value = self.page.evaluate(STORED_JS % repr('layrun ' + (folder or self.folder)), await_promise=True)
        return value or {}

    def in_folder(self):
        """What the running page's data folder holds: name -> SHA-256."""
        return self.page.evaluate(FOLDER_JS, await_promise=True)

    def layouts(self):
        return self.page.evaluate("Array.from(document.getElementById('layouts').options).map(function(o) { return o.value; })")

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

    def focus(self):
        self.page.call('Emulation.setFocusEmulationEnabled', enabled=True)
        self.page.evaluate("document.getElementById('screen').focus()")

    def lay_track(self):
        """From the menu bar: Create > Layout, the straight piece of the
        palette laid at the cursor; Esc leaves the tool."""
        self.keys('Right', 'Right', 'Down', 'Enter')
        time.sleep(0.5)
        self.keys(*(['Right'] * 19 + ['Up'] * 8 + ['Space', 'Left', 'Space', 'Esc']))

    def save_as(self, name):
        """From the menu bar: File > Save as `name` (the first save of the
        page's run); back in the menu bar once the browser keeps it."""
        self.keys('Right', 'Down', 'Down', 'Enter')
        time.sleep(0.5)
        self.keys(name, 'Enter')
        deadline = time.monotonic() + 15
        while name + '.SCR' not in self.stored() and time.monotonic() < deadline:
            time.sleep(0.2)
        kept = name + '.LYT' in self.stored() and self.page.wait_for('Module.layrunUnsaved !== true', timeout=5)
        time.sleep(0.3)
        self.keys('Space')
        time.sleep(0.3)
        return kept

    def leave(self):
        """Loads the page again: whether the browser asked first (the
        question is answered with Stay)."""
        self.page.drop_events('Page.javascriptDialogOpening')
        self.page.drop_events('Page.loadEventFired')
        self.page.browser.send('Page.navigate', {'url': self.origin + self.folder + 'index.html'},
                               self.page.session, wait=False)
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

    def activate(self):
        """A click on the panel: the page has had the visitor's attention,
        which a browser wants before it asks on leaving."""
        box = self.page.evaluate("(function() { var r = document.getElementById('log').getBoundingClientRect();"
                                 " return [r.left + 5, r.top + 5]; })()")
        for kind in ('mousePressed', 'mouseReleased'):
            self.page.call('Input.dispatchMouseEvent', type=kind, x=box[0], y=box[1], button='left', clickCount=1)

    def upload(self, files, answer=None):
        """Chooses `files` ((name, bytes)...) in the page's file chooser; with
        `answer` ('replace' or 'keep') answers the question that must come.
        The panel's message afterwards, and the question as it was asked."""
        self.site.uploads += 1
        folder = os.path.join(self.site.scratch, 'upload-%d' % self.site.uploads)
        os.makedirs(folder)
        paths = []
        for name, data in files:
            paths.append(os.path.join(folder, name))
            with open(paths[-1], 'wb') as out:
                out.write(data)
        self.page.wait_for("!document.getElementById('upload').disabled", timeout=10)
        self.page.evaluate("document.getElementById('files-said').textContent = '';"
                           "document.getElementById('files-refused').textContent = ''")
        root = self.page.call('DOM.getDocument')['root']['nodeId']
        node = self.page.call('DOM.querySelector', nodeId=root, selector='#upload')['nodeId']
        self.page.call('DOM.setFileInputFiles', files=paths, nodeId=node)
        self.page.wait_for("document.getElementById('files-message').textContent !== '' || "
                           "document.getElementById('question').open", timeout=20)
        question = ''
        if self.page.evaluate("document.getElementById('question').open"):
            question = self.text('question-text')
            if answer:
                self.page.evaluate("document.getElementById('%s').click()" % answer)
                self.page.wait_for("document.getElementById('files-message').textContent !== ''", timeout=20)
        self.page.wait_for("!document.getElementById('upload').disabled", timeout=10)
        return self.text('files-message'), question

    def wait_ended(self):
        return self.page.wait_for("document.getElementById('status').textContent.indexOf('has ended') >= 0")

    # ---- the address

    def addresses(self):
        site = self.site
        check('the page as built has no scripts/ folder', not os.path.exists(os.path.join(site.web, 'scripts')))
        try:
            urllib.request.urlopen('http://127.0.0.1:%d/scripts/web-draw.script' % site.foreign_port, timeout=10)
            served = True
        except urllib.error.HTTPError:
            served = False
        check('a server of the page as built has no scripts/web-draw.script', not served)
        foreign = requests(site.foreign_dir)   # what the probe left in the other site's log

        # A script that saves, declined: nothing played, nothing stored.
        end_draw = os.path.join(site.own_dir, 'end-web-draw.script.txt')
        self.open()
        before, puts = self.stored(), site.puts()
        _, asked = self.open('?script=scripts/web-draw.script&report=/report/', answer=False)
        time.sleep(3)
        check('a script= link asks first, and after No nothing is played or changed',
              asked == [QUESTION] and not self.page.evaluate('Module.layrunScriptName')
              and 'was not played' in self.text('status') and self.stored() == before and site.puts() == puts
              and not os.path.exists(end_draw) and 'WEBTEST.LYT' not in self.in_folder(),
              'asked %r, status %r, PUTs %r' % (asked, self.text('status'), site.puts()[len(puts):]))
        # Accepted, it plays and saves.
        _, asked = self.open('?script=scripts/web-draw.script&report=/report/', answer=True)
        check('a script= link agreed to plays the script, which saves WEBTEST',
              asked == [QUESTION] and wait_file(end_draw, 60) and self.wait_ended()
              and 'WEBTEST.LYT' in self.stored() and 'status 0' in read_text(end_draw),
              'asked %r, stored %r' % (asked, sorted(self.stored())))
        # A list is asked for once: the page's own next load asks nothing.
        end = os.path.join(site.own_dir, 'end-web-quit.script.txt')
        fetched = lambda: [r for r in requests(site.own_dir) if r == 'GET /scripts/web-quit.script']
        count = len(fetched())
        _, asked = self.open('?script=scripts/web-quit.script,scripts/web-quit.script&report=/report/', answer=True)
        deadline = time.monotonic() + 60
        while len(fetched()) < count + 2 and time.monotonic() < deadline:
            dialog = self.page.wait_event('Page.javascriptDialogOpening', timeout=0.2)
            if dialog is not None:
                asked.append(dialog.get('message'))
                self.page.call('Page.handleJavaScriptDialog', accept=True)
        check('script=A,B asks once and plays both', asked == [QUESTION] and len(fetched()) == count + 2
              and wait_file(end), 'asked %r, fetched %d' % (asked, len(fetched()) - count))
        time.sleep(1)
        os.remove(end) if os.path.exists(end) else None

        f = site.foreign_port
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
            _, asked = self.open('?script=%s&report=/report/' % urllib.parse.quote(value, safe=''), answer=True)
            time.sleep(1.5)
            log = self.text('log')
            played = self.page.evaluate('Module.layrunScriptName')
            check('script= refused: ' + what,
                  log.count('Refused script=') == 1 and 'Refused script=' in self.text('status') and not played
                  and not asked and not os.path.exists(end) and requests(site.foreign_dir) == foreign,
                  'log %r, playing %r, asked %r, the other site saw %r' % (log, played, asked, requests(site.foreign_dir)))

        # report=: a folder below the page's own, and the panel says where.
        before = site.puts()
        self.open('?script=scripts/web-quit.script&report=/sub/report/', answer=True, folder='/sub/')
        sent = wait_file(end) and self.wait_ended()
        time.sleep(0.5)
        new = site.puts()[len(before):]
        check('report= below the page\'s folder: sent there, and the panel says where',
              sent and new and all(r.startswith('PUT /sub/report/') for r in new)
              and site.origin + '/sub/report/' in self.text('reporting')
              and self.page.evaluate("!document.getElementById('reporting').hidden"),
              'PUTs %r, panel %r' % (new, self.text('reporting')))
        os.remove(end) if os.path.exists(end) else None
        refused_reports = [
            ('another site', '/', 'http://127.0.0.1:%d/report/' % f),
            ('another site, the scheme left out', '/', '//127.0.0.1:%d/report/' % f),
            ('another site behind a backslash', '/', '/\\127.0.0.1:%d/report/' % f),
            ('the folder above', '/', '/report/../report/'),
            ('the page\'s own folder', '/', '/'),
            ('another folder of the same server', '/sub/', '/report/'),
            ('a folder beside the page\'s', '/sub/', '/subway/report/'),
        ]
        for what, folder, value in refused_reports:
            before = site.puts()
            self.open('?script=scripts/web-quit.script&report=%s' % urllib.parse.quote(value, safe=''), answer=True,
                      folder=folder)
            ended = self.wait_ended()
            time.sleep(0.5)
            check('report= refused: ' + what,
                  ended and 'Refused report=' in self.text('log') and requests(site.foreign_dir) == foreign
                  and site.puts() == before and self.page.evaluate("document.getElementById('reporting').hidden"),
                  'log %r, PUTs %r, the other site saw %r' % (self.text('log'), site.puts()[len(before):],
                                                             requests(site.foreign_dir)))

    # ---- uploads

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
        huge = lyt + bytes(50 * 1024 * 1024 - len(lyt))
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
            ('a layout file one byte long',
             [('LONG.LYT', lyt + b'\0'), ('LONG.SCR', scr)],
             ['LONG.LYT is 1228 bytes long, and a layout file has 1227.']),
            ('a layout file of 50 MB that starts with a good one',
             [('HUGE.LYT', huge), ('HUGE.SCR', scr)],
             ['HUGE.LYT is 52428800 bytes long, and a layout file has 1227.']),
            ('a layout file of another grid',
             [('GRID.LYT', changed(lyt, 134, 38)), ('GRID.SCR', scr)],
             ['GRID.LYT stores 38 columns and 25 rows, and a layout file 39 and 25.']),
            ('a picture file that is none',
             [('PIC.LYT', lyt), ('PIC.SCR', changed(scr, 0, 7))],
             ['PIC.SCR starts with the byte 7, and a picture file with 0.', 'PIC.LYT is not taken without PIC.SCR.']),
            ('a short picture file',
             [('SHORT.LYT', lyt), ('SHORT.SCR', scr[:5000])],
             ['SHORT.SCR is 5000 bytes long, and a picture file has 32129.']),
            ('a picture file one byte long',
             [('LONGPIC.LYT', lyt), ('LONGPIC.SCR', scr + b'\0')],
             ['LONGPIC.SCR is 32130 bytes long, and a picture file has 32129.']),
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
        memory = "HEAPU8.length + performance.memory.usedJSHeapSize"
        for what, files, said in refused:
            before, held, used = self.stored(), self.in_folder(), self.page.evaluate(memory)
            message, question = self.upload(files)
            grew = self.page.evaluate(memory) - used
            missing = [s for s in said if s not in message]
            check('upload refused: ' + what,
                  not missing and 'Uploaded' not in message and not question and self.stored() == before
                  and self.in_folder() == held and grew < 10 * 1024 * 1024,
                  'said %r (missing %r), asked %r, storage %s, memory grew by %d' % (
                      message, missing, question, 'kept' if self.stored() == before else 'changed', grew))
        # New names go in at once, the two files of a layout together.
        before = self.stored()
        message, question = self.upload([('NEW.LYT', lyt), ('NEW.SCR', scr), ('NEW.ATO', ato)])
        after = self.stored()
        check('upload of new files',
              message == 'Uploaded NEW.ATO, NEW.LYT, NEW.SCR.' and not question and after.get('NEW.LYT') == digest(lyt)
              and after.get('NEW.SCR') == digest(scr) and after.get('NEW.ATO') == digest(ato)
              and {k: v for k, v in after.items() if not k.startswith('NEW.')} == before
              and self.in_folder().get('NEW.ATO') == digest(ato),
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
              question and message == 'Uploaded DEMO.LYT, DEMO.SCR.' and after.get('DEMO.LYT') == digest(new_lyt)
              and after.get('DEMO.SCR') == digest(new_scr), 'asked %r, said %r' % (question, message))
        # What was stored is there at the next visit.
        self.open()
        kept = self.in_folder()
        check('uploads are kept for the next visit',
              kept.get('DEMO.LYT') == digest(new_lyt) and kept.get('NEW.ATO') == digest(ato))
        return lyt, scr, ato

    # ---- two pages of one browser

    def two_pages(self, other, files):
        lyt, scr, ato = files
        a, b = self, other

        def do(who, action, name):
            if action == 'save':
                return who.save_as(name)
            if action == 'upload layout':
                message, _ = who.upload([(name + '.LYT', lyt), (name + '.SCR', scr)])
            else:
                message, _ = who.upload([(name + '.ATO', ato)])
            return message.startswith('Uploaded')

        rounds = [
            ('B uploads, A uploads, A saves, B saves', True,
             [(b, 'upload layout', 'NEWB'), (a, 'upload sequence', 'ONLYA'), (a, 'save', 'SAVEDA'),
              (b, 'save', 'SAVEDB')]),
            ('B saves, A saves, A uploads, B uploads', True,
             [(b, 'save', 'SAVEDB2'), (a, 'save', 'SAVEDA2'), (a, 'upload sequence', 'ONLYA2'),
              (b, 'upload layout', 'NEWB2')]),
            # A browser without BroadcastChannel: A is not told, and its
            # writes still keep what B stored, and bring it into A's list.
            ('A not told: B uploads, A saves, B saves, A uploads', False,
             [(b, 'upload layout', 'NEWB3'), (a, 'save', 'SAVEDA3'), (b, 'save', 'SAVEDB3'),
              (a, 'upload sequence', 'ONLYA3')]),
        ]
        listed = "Array.from(document.getElementById('layouts').options).some(function(o) { return o.value === '%s'; })"
        for title, told, steps in rounds:
            untold = None
            if not told:
                untold = a.page.call('Page.addScriptToEvaluateOnNewDocument',
                                     source='delete window.BroadcastChannel;')['identifier']
            for who in (a, b):
                who.open()
                who.focus()
                who.keys('Space')
                time.sleep(0.5)
            done = []
            seen = True
            # A file in the making (the program's temporary name) is A's
            # own: never kept, never handed to B.
            a.page.evaluate("FS.writeFile('/data/WIP.LYT.tmp-42', new Uint8Array(3))")
            for i, (who, action, name) in enumerate(steps):
                done.append(do(who, action, name))
                there = b if who is a else a
                if told:
                    # The other page lists the new files at once.
                    seen = seen and there.page.wait_for(listed % name, timeout=10)
                    continue
                # Untold, each page's own write brings in what the other
                # stored before; until then it does not know.
                seen = seen and all(who.page.evaluate(listed % n) for _, _, n in steps[:i + 1])
                if i + 1 < len(steps):
                    time.sleep(1)
                    seen = seen and not there.page.evaluate(listed % name)
            if untold:
                a.page.call('Page.removeScriptToEvaluateOnNewDocument', identifier=untold)
            names = [n for _, _, n in steps]
            making = 'WIP.LYT.tmp-42' in a.stored() or 'WIP.LYT.tmp-42' in b.in_folder()
            a.open()
            b.open()
            lists = [sorted(set(names) & set(who.layouts())) for who in (a, b)]
            stored = sorted(n[:-4] for n in a.stored() if n[:-4] in names)
            check('two pages: ' + title + ': every file is there after both are loaded again',
                  all(done) and seen and lists == [sorted(names)] * 2 and sorted(set(stored)) == sorted(names)
                  and not making, 'done %r, seen %r, listed %r, stored %r, the file in the making kept %r' % (
                      done, seen, lists, stored, making))

    # ---- two folders

    def folders(self, files):
        lyt, scr, ato = files
        # What the storage of the page's earlier builds held, for the origin.
        self.open()
        self.page.evaluate(OLD_STORAGE_JS % (list(ato), 'OLDONE.ATO'), await_promise=True)
        self.open(folder='/app/')
        took = self.layouts()
        first, _ = self.upload([('APPONE.ATO', ato)])
        self.open(folder='/app2/')
        took2 = self.layouts()
        second, _ = self.upload([('APPTWO.ATO', ato)])
        self.open(folder='/app/')
        app, app2 = self.stored('/app/'), self.stored('/app2/')
        check('two folders of a server have a storage each',
              first.startswith('Uploaded') and second.startswith('Uploaded') and 'APPONE' in self.layouts()
              and 'APPTWO' not in self.layouts() and 'APPONE' not in took2 and 'APPONE.ATO' in app
              and 'APPTWO.ATO' not in app and 'APPTWO.ATO' in app2 and 'APPONE.ATO' not in app2
              and 'APPONE.ATO' not in self.stored('/'),
              'listed at /app/ %r, at /app2/ first %r' % (self.layouts(), took2))
        check('a new folder\'s storage takes over what the earlier builds kept',
              'OLDONE' in took and 'OLDONE' in took2 and app.get('OLDONE.ATO') == digest(ato),
              'listed %r and %r' % (took, took2))

    # ---- writes the browser does not keep

    def failed_writes(self, files, quota_port, quota_dir):
        lyt, scr, ato = files
        site = self.site
        # A server of its own, another origin: the browser holds to the
        # quota set for an origin before its storage is first opened.
        q = Tester(self.page, site, 'http://127.0.0.1:%d' % quota_port, quota_dir)
        save = os.path.join(quota_dir, 'save.txt')

        def play_save():
            if os.path.exists(save):
                os.remove(save)
            q.open('?script=scripts/web-save.script&report=/report/', answer=True)
            return read_text(save) if wait_file(save, 60) else ''

        # A quota below anything: every write is refused.
        self.page.call('Storage.overrideQuotaForOrigin', origin=q.origin, quotaSize=1000)
        try:
            q.open()
            held = q.in_folder()
            check('samples the browser does not keep serve the visit',
                  q.stored() == {} and 'DEMO.LYT' in held and 'layrun.ttl' in held
                  and 'did not keep the sample files (' + NO_ROOM in q.text('log'),
                  'stored %r, log %r' % (sorted(q.stored()), q.text('log')))
            screen = play_save()
            message = q.text('files-message')
            time.sleep(1)
            check('a save the browser does not keep: "Unable to process file", a panel line, nothing changed',
                  'Unable to process file' in screen and 'File saved successfully' not in screen
                  and message.startswith('The browser did not keep SAVEFAIL.LYT, SAVEFAIL.SCR (' + NO_ROOM)
                  and q.stored() == {} and 'SAVEFAIL.LYT' not in q.in_folder()
                  and self.page.evaluate('Module.layrunUnsaved === true'),
                  'screen %r, panel %r' % (screen, message))
            q.activate()
            asked = q.leave()
            check('a save the browser does not keep: the browser asks before the page is left',
                  asked == 'beforeunload', 'asked %r' % asked)
            q.open()
            message, _ = q.upload([('NOROOM.ATO', ato)])
            check('an upload the browser does not keep: said so, nothing changed',
                  message.startswith('Not uploaded: the browser did not keep NOROOM.ATO (' + NO_ROOM)
                  and q.stored() == {} and 'NOROOM.ATO' not in q.in_folder() and 'NOROOM' not in q.layouts(),
                  'said %r' % message)
        finally:
            self.page.call('Storage.overrideQuotaForOrigin', origin=q.origin)
        # The same save with room: the control.
        screen = play_save()
        check('the same save with room is saved', 'File saved successfully' in screen
              and 'SAVEFAIL.LYT' in q.stored() and self.page.wait_for('Module.layrunUnsaved === false', timeout=10),
              'screen %r' % screen)

        # The storage closed under the page, as when the site's data is cleared.
        self.open()
        self.focus()
        self.keys('Space')
        time.sleep(0.5)
        self.lay_track()
        self.page.wait_for('Module.layrunUnsaved === true', timeout=10)
        self.page.call('Storage.clearDataForOrigin', origin=site.origin, storageTypes='indexeddb')
        closed = self.page.wait_for("document.getElementById('files-message').textContent"
                                    ".indexOf('storage is closed') >= 0", timeout=10)
        message, _ = self.upload([('GONE.ATO', ato)])
        check('an upload into a closed storage: said so, nothing changed',
              closed and message.startswith('Not uploaded: the browser did not keep GONE.ATO')
              and 'GONE.ATO' not in self.in_folder(), 'said %r' % message)
        self.focus()
        self.keys('Right', 'Down', 'Down', 'Enter')
        time.sleep(0.5)
        self.keys('GONE', 'Enter')
        said = self.page.wait_for("document.getElementById('files-message').textContent"
                                  ".indexOf('GONE.LYT, GONE.SCR last only until') >= 0", timeout=15)
        time.sleep(1)
        unsaved = self.page.evaluate('Module.layrunUnsaved === true')
        asked = self.leave()
        check('a save into a closed storage fails, says so, and the browser asks before the page is left',
              said and unsaved and asked == 'beforeunload',
              'panel %r, unsaved %r, asked %r' % (self.text('files-message'), unsaved, asked))

    # ---- leaving

    def leaving_guarded(self):
        self.open()
        self.focus()
        self.keys('Space')
        time.sleep(0.5)
        asked = self.leave()
        check('nothing changed: the page is left without a question', asked is None, 'asked %r' % asked)
        self.focus()
        # Past the title, a piece of track laid.
        self.keys('Space')
        time.sleep(0.5)
        self.lay_track()
        self.page.wait_for('Module.layrunUnsaved === true', timeout=10)
        asked = self.leave()
        stayed = self.page.evaluate('Module.layrunUnsaved === true')
        check('a track laid: the browser asks before the page is left', asked == 'beforeunload' and stayed,
              'asked %r, still there %r' % (asked, stayed))
        saved = self.save_as('GUARD')
        asked = self.leave()
        check('saved: the page is left without a question', saved and asked is None, 'asked %r' % asked)


def main():
    native, web, scratch = (os.path.abspath(a) for a in sys.argv[1:4])
    own_dir, foreign_dir = os.path.join(scratch, 'own'), os.path.join(scratch, 'foreign')
    own, own_port = serve(web, own_dir, '--scripts', HERE, '--also', '/sub/', '--also', '/app/', '--also', '/app2/')
    foreign, foreign_port = serve(web, foreign_dir, '--any-origin')
    quota_dir = os.path.join(scratch, 'quota')
    quota, quota_port = serve(web, quota_dir, '--scripts', HERE)
    try:
        with Browser(['--window-size=1400,1000'], os.path.join(scratch, 'profile'),
                     os.path.join(scratch, 'chromium-page-test.log')) as browser:
            site = Site(own_port, own_dir, foreign_port, foreign_dir, scratch, web)
            page = browser.open_page()
            page.call('Page.enable')
            t = Tester(page, site)
            t.addresses()
            files = t.uploads_checked(native)
            other = browser.new_page()
            other.call('Page.enable')
            t.two_pages(Tester(other, site), files)
            other.close()
            t.folders(files)
            t.failed_writes(files, quota_port, quota_dir)
            t.leaving_guarded()
    finally:
        for process in (own, foreign, quota):
            process.kill()
            process.wait()
    return summary()


if __name__ == '__main__':
    sys.exit(main())
