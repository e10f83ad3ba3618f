#!/usr/bin/python3
"""The browser test of the page as people use it, in headless Chromium driven
through its DevTools protocol (cdp.py) with real key, mouse and touch events:

- the keyboard: while the canvas has the focus Tab is the program's; Ctrl+Alt
  pressed and let go gives the keys back (the focus goes to the panel's first
  control), and AltGr reported as Ctrl+Alt still types its character; Tab
  then reaches every control of the panel, Upload among them, and Shift+Tab
  goes back to the canvas, which shows a focus ring;
- screen readers: the canvas's label says what the program shows, a refused
  upload is an alert and an upload a polite status, the Replace question is
  a modal dialog with its Replace button focused (Esc keeps the files);
- plain words: a refused 3,000-character script= is shortened in the panel
  (whole in the title attribute) and the page stays as wide as the window;
  a script the server does not have is said so, without the browser's words
  or a bare exit status;
- a phone (390 x 844, three device pixels to a CSS pixel, touch): the panel
  goes under the canvas, which takes the width; the row of keys under it
  drives the program; a finger held on the canvas is the mouse's button
  held (the menu bar's click chooses only on the release), a tap lays a
  track piece where it lands and a drag moves the mouse with the button
  down; the Keyboard button's text field types into the program (a name
  saved, its track checked in the stored file);
- offline and installable: the manifest parses and the browser finds the page
  installable; after one visit the page loads again with its server gone
  and the developer tools' network offline, and shows the title as before; a
  new build's worker replaces the files kept of the old one;
- storage that stays: after the visitor's first file stored the page asks for
  persistent storage and says whether it was granted (refused, and granted
  once the browser's permission is set).

    use_test.py NATIVE_BUILD WEB_BUILD SCRATCH

Prints a line per check and `N passed, N failed`; the exit status is 1 when a
check failed.
"""
import os
import re
import shutil
import struct
import sys
import time
import urllib.parse

import server
from checks import check, summary
from cdp import Browser
from page_test import Site, Tester

HERE = os.path.dirname(os.path.abspath(__file__))

MODIFIERS = {'Alt': 1, 'Control': 2, 'Shift': 8}
KEEP_DENIED = 'The browser may remove the files stored here'
KEEP_GRANTED = 'The browser keeps the files stored here'
# What a refused upload, a panel line and the page's messages must never show.
RAW_WORDS = ['Failed to fetch', 'status 2', 'TypeError', 'QuotaExceededError']



def sample(native, name):
    with open(os.path.join(native, 'samples', name), 'rb') as f:
        return f.read()


def png_size(path):
    with open(path, 'rb') as f:
        head = f.read(24)
    return struct.unpack('>II', head[16:24]) if head[:8] == b'\x89PNG\r\n\x1a\n' else None


class Visitor(Tester):
    """A visitor of the page: the page test's Tester with modifiers, focus,
    the accessibility tree and touches."""

    # ---- keys

    def key_event(self, kind, key, code, vk=0, modifiers=0, text=None):
        params = {'type': kind, 'key': key, 'code': code, 'windowsVirtualKeyCode': vk, 'modifiers': modifiers}
        if text:
            params['text'] = text
        self.page.call('Input.dispatchKeyEvent', **params)

    def tab(self, shift=False):
        mods = MODIFIERS['Shift'] if shift else 0
        self.key_event('keyDown', 'Tab', 'Tab', 9, mods)
        self.key_event('keyUp', 'Tab', 'Tab', 9, mods)
        time.sleep(0.05)

    def ctrl_alt(self, between=None):
        """Ctrl and Alt pressed together and let go; with `between` (key,
        code, text), that key pressed with them, as AltGr types it where it
        is reported as Ctrl+Alt."""
        self.key_event('keyDown', 'Control', 'ControlLeft', 17, MODIFIERS['Control'])
        self.key_event('keyDown', 'Alt', 'AltRight', 18, MODIFIERS['Control'] | MODIFIERS['Alt'])
        if between:
            key, code, text = between
            self.key_event('keyDown', key, code, 0, MODIFIERS['Control'] | MODIFIERS['Alt'], text)
            self.key_event('keyUp', key, code, 0, MODIFIERS['Control'] | MODIFIERS['Alt'])
        self.key_event('keyUp', 'Alt', 'AltRight', 18, MODIFIERS['Control'])
        self.key_event('keyUp', 'Control', 'ControlLeft', 17, 0)
        time.sleep(0.1)

    def active(self):
        return self.page.evaluate("document.activeElement ? document.activeElement.id || "
                                  "document.activeElement.tagName : ''")

    # ---- what the page says

    def label(self):
        return self.page.evaluate("document.getElementById('screen').getAttribute('aria-label')") or ''

    def wait_label(self, text, timeout=15):
        return self.page.wait_for("document.getElementById('screen').getAttribute('aria-label') === %r" % text,
                                  timeout=timeout)

    def ax(self, selector):
        """The accessibility tree's node of the element: its role, name and
        properties (live, modal, focused ...)."""
        root = self.page.call('DOM.getDocument', depth=0)['root']['nodeId']
        node = self.page.call('DOM.querySelector', nodeId=root, selector=selector)['nodeId']
        found = self.page.call('Accessibility.getPartialAXTree', nodeId=node, fetchRelatives=False)['nodes']
        n = found[0]
        out = {'role': n.get('role', {}).get('value'), 'name': n.get('name', {}).get('value', ''),
               'description': n.get('description', {}).get('value', '')}
        for p in n.get('properties', []):
            out[p['name']] = p['value'].get('value')
        return out

    def panel_text(self):
        return self.page.evaluate("document.querySelector('aside').textContent")

    # ---- touches

    def rect(self, selector):
        return self.page.evaluate("(function() { var r = document.querySelector(%r).getBoundingClientRect();"
                                  " return {x: r.left, y: r.top, w: r.width, h: r.height}; })()" % selector)

    def touch(self, kind, x=None, y=None):
        points = [] if x is None else [{'x': x, 'y': y}]
        self.page.call('Input.dispatchTouchEvent', type=kind, touchPoints=points)

    def tap(self, x, y):
        self.touch('touchStart', x, y)
        self.touch('touchEnd')
        time.sleep(0.25)

    def tap_element(self, selector):
        r = self.rect(selector)
        self.tap(r['x'] + r['w'] / 2, r['y'] + r['h'] / 2)

    def tap_keys(self, *names):
        """Taps the buttons of the row of keys under the canvas."""
        keys = {'Esc': 'Escape', 'Enter': 'Enter', 'Left': 'ArrowLeft', 'Right': 'ArrowRight', 'Up': 'ArrowUp',
                'Down': 'ArrowDown'}
        for name in names:
            self.tap_element('#touch [data-key="%s"]' % keys[name])
            time.sleep(0.15)

    def screen_point(self, sx, sy):
        """Where pixel (sx, sy) of the 320 x 200 screen is shown on the page."""
        r = self.rect('#screen')
        return r['x'] + (sx + 0.5) * r['w'] / 320, r['y'] + (sy + 0.5) * r['h'] / 200


# ---- the keyboard and screen readers

def keyboard(v, ato):
    v.open()
    v.page.wait_for("document.activeElement === document.getElementById('screen')", timeout=10)
    check('the canvas names the program and what it shows: the title screen',
          v.wait_label('layrun, the title screen') and v.ax('#screen')['name'] == 'layrun, the title screen',
          'label %r' % v.label())
    # Tab is the program's: it passes the title, and the focus stays.
    v.tab()
    v.tab(shift=True)
    check('with the canvas focused, Tab and Shift+Tab are the program\'s (the title passed, the focus kept)',
          v.active() == 'screen' and v.wait_label('layrun, the menu bar: Info'),
          'focus on %r, label %r' % (v.active(), v.label()))
    v.keys('Right', 'Down')
    check('the label follows the menu bar', v.wait_label('layrun, the File menu: Default'), 'label %r' % v.label())
    # File > Save, a name typed with AltGr reported as Ctrl+Alt between.
    v.keys('Down', 'Enter')
    check('a command running is named', v.wait_label('layrun, File > Save'), 'label %r' % v.label())
    time.sleep(0.5)
    v.keys('AT')
    v.ctrl_alt(between=('@', 'KeyQ', '@'))
    still = v.active()
    v.keys('GR', 'Enter')
    deadline = time.monotonic() + 15
    while 'AT@GR.LYT' not in v.stored() and time.monotonic() < deadline:
        time.sleep(0.2)
    check('AltGr reported as Ctrl+Alt types its character and keeps the keys',
          still == 'screen' and 'AT@GR.LYT' in v.stored(), 'focus on %r, stored %r' % (still, sorted(v.stored())))
    time.sleep(0.3)
    v.keys('Space')
    v.wait_label('layrun, the menu bar: Info')

    # Ctrl+Alt alone gives the keys back.
    controls = v.page.evaluate("""Array.from(document.querySelectorAll('aside *')).filter(function(e) {
      return e.matches('button, select, input, a[href], [tabindex]') && !e.disabled && e.tabIndex >= 0 &&
             e.getClientRects().length > 0; }).map(function(e) { return e.id || e.tagName; })""")
    v.ctrl_alt()
    first = v.active()
    check('Ctrl+Alt pressed and let go moves the focus to the panel\'s first control',
          controls and first == controls[0] and v.label() == 'layrun, the menu bar: Info',
          'focus on %r, the panel %r, label %r' % (first, controls, v.label()))
    reached = [first]
    for _ in range(len(controls) + 2):
        v.tab()
        if v.page.evaluate("!document.querySelector('aside').contains(document.activeElement)"):
            break
        reached.append(v.active())
    check('Tab reaches every control of the panel in order, Upload among them',
          reached == controls and 'upload-button' in reached and 'download' in reached and 'record' in reached,
          'reached %r of %r' % (reached, controls))
    v.page.evaluate("document.getElementById(%r).focus()" % controls[0])
    v.tab(shift=True)
    ring = v.page.evaluate("(function() { var c = document.getElementById('screen'), s = getComputedStyle(c);"
                           " return [document.activeElement === c, c.matches(':focus-visible'), s.outlineStyle,"
                           " parseFloat(s.outlineWidth)]; })()")
    check('Shift+Tab from the panel gives the canvas the keys again, with a focus ring',
          ring[0] and ring[1] and ring[2] != 'none' and ring[3] >= 2, 'focus, focus-visible, outline: %r' % ring)
    hint = v.ax('#screen').get('description', '')
    check('a line under the canvas says how to leave it, and the canvas is described by it',
          v.text('keys-hint') == 'Ctrl+Alt releases the keys' and hint == 'Ctrl+Alt releases the keys',
          'line %r, description %r' % (v.text('keys-hint'), hint))

    # The panel's news: a refusal is an alert, an upload a polite status.
    message, _ = v.upload([('SHORT.ATO', ato[:100])])
    refused, said = v.ax('#files-refused'), v.ax('#files-said')
    check('a refused upload is an alert to a screen reader',
          refused['role'] == 'alert' and refused.get('live') == 'assertive' and
          'SHORT.ATO is 100 bytes long' in v.text('files-refused') and not v.text('files-said')
          and not any(w in message for w in RAW_WORDS),
          'alert %r %r, said %r' % (refused, v.text('files-refused'), v.text('files-said')))
    message, _ = v.upload([('LIVE.ATO', ato)])
    said = v.ax('#files-said')
    check('an upload is said in a polite live region',
          said['role'] == 'status' and said.get('live') == 'polite' and v.text('files-said') == 'Uploaded LIVE.ATO.'
          and not v.text('files-refused'), 'status %r %r' % (said, message))
    # The Replace question: a modal dialog, Replace focused; Esc keeps.
    before = v.stored()
    v.page.evaluate("document.getElementById('files-said').textContent = ''")
    root = v.page.call('DOM.getDocument')['root']['nodeId']
    node = v.page.call('DOM.querySelector', nodeId=root, selector='#upload')['nodeId']
    path = os.path.join(v.site.scratch, 'replace', 'LIVE.ATO')
    os.makedirs(os.path.dirname(path))
    with open(path, 'wb') as f:
        f.write(ato)
    v.page.call('DOM.setFileInputFiles', files=[path], nodeId=node)
    v.page.wait_for("document.getElementById('question').open", timeout=20)
    dialog = v.ax('#question')
    focused = v.active()
    v.key_event('keyDown', 'Escape', 'Escape', 27)
    v.key_event('keyUp', 'Escape', 'Escape', 27)
    v.page.wait_for("document.getElementById('files-said').textContent !== ''", timeout=10)
    check('the Replace question is a modal dialog with Replace focused, and Esc keeps the files',
          dialog['role'] == 'dialog' and dialog.get('modal') is True and 'Replace LIVE.ATO' in dialog['name']
          and focused == 'replace' and v.text('files-said').startswith('Nothing uploaded')
          and not v.page.evaluate("document.getElementById('question').open") and v.stored() == before,
          'dialog %r, focus on %r, said %r' % (dialog, focused, v.text('files-said')))


# ---- plain words

def plain_words(v):
    long_name = 'http://127.0.0.1:1/scripts/' + 'x' * 3000
    v.open('?script=' + urllib.parse.quote(long_name, safe=''), answer=True)
    time.sleep(1)
    shown = v.page.evaluate("""(function() {
      var r = document.getElementById('status-refused'), a = document.querySelector('aside');
      return { text: r.textContent, title: r.title, page: document.documentElement.scrollWidth, window: innerWidth,
               panel: a.getBoundingClientRect().width, em: parseFloat(getComputedStyle(a).fontSize) };
    })()""")
    check('a refused 3,000-character script= is shortened in the panel, whole in its title',
          shown['text'].startswith('Refused script=') and len(shown['text']) < 300 and long_name in shown['title']
          and shown['page'] <= shown['window'] and shown['panel'] <= 15 * shown['em'] + 1,
          'text of %d characters, title of %d, page %r wide in a window of %r, panel %r' % (
              len(shown['text']), len(shown['title']), shown['page'], shown['window'], shown['panel']))
    v.open('?script=scripts/not-there.script', answer=True)
    v.wait_ended()
    panel = v.panel_text()
    check('a script the server does not have is said so in plain words',
          'could not be loaded: the server has no such file' in panel and 'the script could not be read' in panel
          and not any(w in panel for w in RAW_WORDS), 'panel %r' % panel)


# ---- a phone

def phone(v):
    v.page.call('Emulation.setDeviceMetricsOverride', width=390, height=844, deviceScaleFactor=3, mobile=True)
    v.page.call('Emulation.setTouchEmulationEnabled', enabled=True, maxTouchPoints=5)
    try:
        v.open()
        time.sleep(0.5)
        shape = v.page.evaluate("""(function() {
          var c = document.getElementById('screen'), r = c.getBoundingClientRect();
          var a = document.querySelector('aside').getBoundingClientRect();
          var t = document.getElementById('touch').getBoundingClientRect();
          return { left: r.left, right: r.right, bottom: r.bottom, width: r.width, height: r.height, pixels: c.width,
                   panel_top: a.top, panel_width: a.width, keys_top: t.top, keys: t.height,
                   page: document.documentElement.scrollWidth, window: innerWidth, ratio: devicePixelRatio };
        })()""")
        check('a phone: the canvas takes the width, the keys and then the panel under it',
              shape['window'] == 390 and shape['ratio'] == 3 and shape['left'] >= 0 and shape['right'] <= 390
              and shape['width'] >= 380 and abs(shape['height'] - shape['width'] * 3 / 4) <= 1
              and shape['pixels'] == round(shape['width'] * 3) and shape['keys'] > 0
              and shape['keys_top'] >= shape['bottom'] and shape['panel_top'] >= shape['keys_top'] + shape['keys']
              and shape['panel_width'] >= 380 and shape['page'] <= 390, 'shape %r' % shape)

        # The row's keys: past the title, then File > Default > Pointing
        # Device > Microsoft Mouse.
        v.tap_keys('Enter')
        v.wait_label('layrun, the menu bar: Info')
        v.tap_keys('Right', 'Down', 'Enter')
        opened = v.wait_label('layrun, File > Default')
        time.sleep(0.3)
        v.tap_keys('Down', 'Down', 'Enter')
        time.sleep(0.3)
        v.tap_keys('Down', 'Enter')
        check('the row of keys under the canvas drives the program',
              opened and v.wait_label('layrun, the menu bar: Info'), 'label %r' % v.label())

        # A finger held in the menu bar is the button held: the click chooses
        # Info > Instructions only when it is let go, after the drag.
        x, y = v.screen_point(160, 100)
        v.touch('touchStart', x, y)
        time.sleep(0.8)
        held = v.label()
        for step in range(1, 6):
            v.touch('touchMove', x + 8 * step, y + 4 * step)
            time.sleep(0.05)
        time.sleep(0.3)
        dragged = v.label()
        v.touch('touchEnd')
        check('a finger held and dragged on the canvas is the mouse\'s button held; lifting it ends the click',
              held == 'layrun, the menu bar: Info' and dragged == held and v.wait_label('layrun, Info > Instructions'),
              'held %r, dragged %r, then %r' % (held, dragged, v.label()))
        v.tap_keys('Esc')
        v.wait_label('layrun, the menu bar: Info')

        # Create > Layout: a tap on the palette's straight piece and one on
        # cell (5, 5); a drag from cell (10, 10) to (20, 10), along which the
        # held button lays the piece on every cell. Then Space typed lays it
        # where the mouse is: still at the drag's end, the tap on the
        # Keyboard button (the browser's mouse events for it) none of the
        # driver's business.
        v.tap_keys('Right', 'Right', 'Down', 'Enter')
        v.wait_label('layrun, Create > Layout')
        time.sleep(0.5)
        v.tap(*v.screen_point(316, 14))
        v.tap(*v.screen_point(44, 43))
        x0, y = v.screen_point(84, 83)
        x1, _ = v.screen_point(164, 83)
        v.touch('touchStart', x0, y)
        time.sleep(0.2)
        for step in range(1, 21):
            v.touch('touchMove', x0 + (x1 - x0) * step / 20, y)
            time.sleep(0.04)
        v.touch('touchEnd')
        time.sleep(0.3)
        v.tap_element('#keyboard')
        v.page.call('Input.insertText', text=' ')
        time.sleep(0.3)
        v.tap_keys('Esc')
        # File > Save, the name typed: first as a phone's keyboard gives
        # text, then as keys.
        v.tap_keys('Right', 'Down', 'Down', 'Enter')
        v.wait_label('layrun, File > Save')
        time.sleep(0.5)
        v.tap_element('#keyboard')
        typing = v.active()
        v.page.call('Input.insertText', text='TOU')
        time.sleep(0.2)
        for c in 'CH':
            v.key_event('keyDown', c, 'Key' + c, ord(c), 0, c)
            v.key_event('keyUp', c, 'Key' + c, ord(c))
            time.sleep(0.06)
        field = v.page.evaluate("document.getElementById('typing').value")
        v.tap_keys('Enter')
        deadline = time.monotonic() + 15
        while 'TOUCH.LYT' not in v.stored() and time.monotonic() < deadline:
            time.sleep(0.2)
        stored = v.stored()
        check('the Keyboard button\'s text field types into the program, and keeps nothing',
              typing == 'typing' and 'TOUCH.LYT' in stored and field == '',
              'focus on %r, field %r, stored %r' % (typing, field, sorted(stored)))
        grid = v.page.evaluate("Array.from(FS.readFile('/data/TOUCH.LYT').slice(142, 142 + 975))") or []
        laid = sorted((i // 25, i % 25) for i, c in enumerate(grid) if c)
        check('a tap lays a piece where it lands; a drag moves the mouse with the button down (a piece on each cell)',
              laid == [(5, 5)] + [(c, 10) for c in range(10, 21)] and all(grid[c * 25 + r] == 1 for c, r in laid),
              'pieces at %r' % laid)
    finally:
        v.page.call('Emulation.setTouchEmulationEnabled', enabled=False)
        v.page.call('Emulation.clearDeviceMetricsOverride')


# ---- offline and installable

def kept_files(v):
    """The service worker's caches of the page's origin: name -> the files."""
    return v.page.evaluate("""(async function() {
      var out = {};
      for (var n of await caches.keys()) {
        var c = await caches.open(n);
        out[n] = (await c.keys()).map(function(r) { return new URL(r.url).pathname; }).sort();
      }
      return out;
    })()""", await_promise=True)


def title_picture(v):
    v.wait_label('layrun, the title screen', timeout=30)
    v.page.wait_for('!!(Module.webPicture && Module.webPicture.drawn)', timeout=10)
    time.sleep(0.5)
    return v.page.evaluate("document.getElementById('screen').toDataURL()")


def offline(browser, site, web, scratch):
    # A copy of the page, so that a new build can be made of it below.
    copy = os.path.join(scratch, 'offline-page')
    shutil.copytree(web, copy, ignore=shutil.ignore_patterns('CMakeFiles', 'npm', 'package', 'generated', '*.cmake',
                                                            'CMakeCache.txt', 'Makefile'))
    folder = os.path.join(scratch, 'offline')
    proc, port = server.start(copy, folder)
    page = browser.new_page()
    page.call('Page.enable')
    v = Visitor(page, site, 'http://127.0.0.1:%d' % port, folder)
    try:
        v.open()
        ready = page.wait_for("!!navigator.serviceWorker.controller", timeout=30)
        page.wait_for("document.getElementById('log').textContent.indexOf('layrun is now kept') >= 0", timeout=30)
        caches = kept_files(v)
        wanted = sorted('/' + n for n in ['index.html', 'layrun.js', 'layrun.wasm', 'layrun.data',
                                          'manifest.webmanifest', 'layrun.png', 'layrun-192.png', 'layrun-512.png'])
        check('a service worker keeps the page\'s files of its build, and the panel says so',
              ready and len(caches) == 1 and list(caches.values())[0] == wanted, 'caches %r' % caches)

        manifest = page.call('Page.getAppManifest')
        errors = manifest.get('errors', [])
        installable = page.call('Page.getInstallabilityErrors').get('installabilityErrors')
        icons = {n: png_size(os.path.join(copy, n)) for n in ['layrun-192.png', 'layrun-512.png']}
        check('the manifest parses (name, standalone, the program\'s icon) and the page is installable',
              not errors and '"display": "standalone"' in manifest.get('data', '') and installable == []
              and icons == {'layrun-192.png': (192, 192), 'layrun-512.png': (512, 512)},
              'errors %r, installability %r, icons %r' % (errors, installable, icons))

        picture = title_picture(v)

        # A new build: another page and another worker. Its visit brings the
        # new worker, which keeps the new files in place of the old.
        index = os.path.join(copy, 'index.html')
        with open(index) as f:
            text = f.read()
        with open(index, 'w') as f:
            f.write(text.replace('</body>', '<!-- the next build -->\n</body>'))
        worker = os.path.join(copy, 'service-worker.js')
        with open(worker) as f:
            text = f.read()
        old = re.search(r"var BUILD = '([0-9a-f]+)';", text).group(1)
        new = 'feedc0de' + old[8:]
        with open(worker, 'w') as f:
            f.write(text.replace(old, new))
        v.open()
        page.wait_for("""(async function() { var k = await caches.keys();
                            return k.length === 1 && k[0].indexOf(%r) >= 0; })()""" % new, timeout=30)
        names = list(kept_files(v))
        newest = page.evaluate("""(async function() {
          var r = await caches.match('index.html'); return r ? await r.text() : ''; })()""", await_promise=True)
        check('a new build\'s worker replaces the files kept of the old build',
              len(names) == 1 and new in names[0] and 'the next build' in newest, 'caches %r' % names)

        # The server gone, the network offline: the new build from the cache.
        proc.kill()
        proc.wait()
        proc = None
        page.call('Network.enable')
        page.call('Network.emulateNetworkConditions', offline=True, latency=0, downloadThroughput=-1,
                  uploadThroughput=-1)
        loaded, _ = v.open()
        shown = title_picture(v)
        panel = v.panel_text()
        newest = page.evaluate("document.documentElement.outerHTML.indexOf('the next build') >= 0")
        check('with the server gone and the network offline the page loads again and shows the title',
              loaded and newest and shown == picture and not any(w in panel for w in RAW_WORDS),
              'loaded %r, the new build %r, the same title %r, panel %r' % (loaded, newest, shown == picture, panel))
        page.call('Network.emulateNetworkConditions', offline=False, latency=0, downloadThroughput=-1,
                  uploadThroughput=-1)
    finally:
        if proc:
            proc.kill()
            proc.wait()
        page.close()


# ---- storage that stays

def storage_kept(browser, site, scratch, ato):
    folder = os.path.join(scratch, 'keep')
    proc, port = server.start(site.web, folder)
    page = browser.new_page()
    page.call('Page.enable')
    v = Visitor(page, site, 'http://127.0.0.1:%d' % port, folder)
    try:
        v.open()
        time.sleep(1)
        before = v.text('kept')
        v.focus()
        v.keys('Space')
        time.sleep(0.5)
        saved = v.save_as('FIRST')
        page.wait_for("document.getElementById('kept').textContent !== ''", timeout=10)
        persisted = page.evaluate('navigator.storage.persisted()', await_promise=True)
        said = v.text('kept')
        check('after the first file saved the page asks to keep the storage, and says it was refused',
              before == '' and saved and said.startswith(KEEP_DENIED) and persisted is False
              and v.ax('#kept')['role'] == 'status', 'before %r, then %r, persisted %r' % (before, said, persisted))
        browser.send('Browser.setPermission', {'permission': {'name': 'persistent-storage'}, 'setting': 'granted',
                                               'origin': v.origin})
        v.open()
        time.sleep(1)
        message, _ = v.upload([('KEEPME.ATO', ato)])
        page.wait_for("document.getElementById('kept').textContent !== ''", timeout=10)
        persisted = page.evaluate('navigator.storage.persisted()', await_promise=True)
        check('with the browser\'s leave the storage is kept, and the panel says so',
              message == 'Uploaded KEEPME.ATO.' and v.text('kept').startswith(KEEP_GRANTED) and persisted is True,
              'said %r, %r, persisted %r' % (message, v.text('kept'), persisted))
    finally:
        proc.kill()
        proc.wait()
        page.close()


def main():
    native, web, scratch = (os.path.abspath(a) for a in sys.argv[1:4])
    own_dir = os.path.join(scratch, 'own')
    own, own_port = server.start(web, own_dir, '--scripts', HERE)
    ato = sample(native, 'DEMO.ATO')
    try:
        with Browser(['--window-size=1400,1000'], os.path.join(scratch, 'profile'),
                     os.path.join(scratch, 'chromium-use-test.log')) as browser:
            site = Site(own_port, own_dir, 0, '', scratch, web)
            page = browser.open_page()
            page.call('Page.enable')
            page.call('Emulation.setFocusEmulationEnabled', enabled=True)
            v = Visitor(page, site)
            keyboard(v, ato)
            plain_words(v)
            phone(v)
            offline(browser, site, web, scratch)
            storage_kept(browser, site, scratch, ato)
    finally:
        own.kill()
        own.wait()
    return summary()


if __name__ == '__main__':
    sys.exit(main())
