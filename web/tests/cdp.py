"""A small client of Chromium's DevTools protocol over --remote-debugging-pipe
(the protocol's messages on the browser's file descriptors 3 and 4, each
ended by a NUL byte), with Python's standard library only.

    with Browser(['--window-size=1400,1000'], profile_dir) as b:
        page = b.open_page()
        page.call('Page.navigate', url='http://127.0.0.1:8000/')
        event = page.wait_event('Page.loadEventFired', timeout=10)

Every call waits for its answer; events that arrive meanwhile are kept for
wait_event, in their order.
"""
import json
import os
import select
import subprocess
import time


class ProtocolError(Exception):
    pass


class Browser:
    def __init__(self, args, profile_dir, log_path=os.devnull):
        self.args = args
        self.profile_dir = profile_dir
        self.log_path = log_path
        self.proc = None
        self.next_id = 0
        self.buffer = b''
        self.events = []   # (session, method, params), oldest first

    def __enter__(self):
        to_browser_r, to_browser_w = os.pipe()
        from_browser_r, from_browser_w = os.pipe()

        def fds():
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)

        sandbox = ['--no-sandbox'] if os.getuid() == 0 else []   # Chromium's sandbox does not run as root
        with open(self.log_path, 'ab') as log:
            self.proc = subprocess.Popen(
                ['chromium', '--headless=new'] + sandbox +
                ['--remote-debugging-pipe', '--user-data-dir=' + self.profile_dir, '--no-first-run',
                 '--no-default-browser-check'] + self.args + ['about:blank'],
                stdin=subprocess.DEVNULL, stdout=log, stderr=log, preexec_fn=fds, close_fds=True,
                pass_fds=(3, 4))
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.out = to_browser_w
        self.inp = from_browser_r
        return self

    def __exit__(self, *exc):
        try:
            self.send('Browser.close', {}, wait=False)
        except OSError:
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        os.close(self.out)
        os.close(self.inp)
        return False

    # ---- messages

    def _read_message(self, deadline):
        while b'\0' not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            ready, _, _ = select.select([self.inp], [], [], left)
            if not ready:
                return None
            chunk = os.read(self.inp, 1 << 20)
            if not chunk:
                raise ProtocolError('the browser closed its end of the pipe')
            self.buffer += chunk
        raw, self.buffer = self.buffer.split(b'\0', 1)
        return json.loads(raw)

    def send(self, method, params, session=None, wait=True, timeout=30):
        self.next_id += 1
        message = {'id': self.next_id, 'method': method, 'params': params}
        if session:
            message['sessionId'] = session
        os.write(self.out, json.dumps(message).encode() + b'\0')
        if not wait:
            return None
        deadline = time.monotonic() + timeout
        while True:
            answer = self._read_message(deadline)
            if answer is None:
                raise ProtocolError('no answer to %s within %d s' % (method, timeout))
            if answer.get('id') == self.next_id:
                if 'error' in answer:
                    raise ProtocolError('%s: %s' % (method, answer['error'].get('message')))
                return answer.get('result', {})
            if 'method' in answer:
                self.events.append((answer.get('sessionId'), answer['method'], answer.get('params', {})))

    def wait_event(self, method, session=None, timeout=30, match=None):
        """The first kept or coming event `method` of `session` (for which
        `match(params)` holds, when given), removed from the kept ones; None
        when none came within `timeout` seconds."""
        deadline = time.monotonic() + timeout
        while True:
            for i, (s, m, p) in enumerate(self.events):
                if m == method and s == session and (match is None or match(p)):
                    del self.events[i]
                    return p
            message = self._read_message(deadline)
            if message is None:
                return None
            if 'method' in message:
                self.events.append((message.get('sessionId'), message['method'], message.get('params', {})))

    def drop_events(self, method, session=None):
        self.events = [e for e in self.events if not (e[1] == method and e[0] == session)]

    def open_page(self):
        targets = self.send('Target.getTargets', {})['targetInfos']
        page = next(t for t in targets if t['type'] == 'page')
        session = self.send('Target.attachToTarget', {'targetId': page['targetId'], 'flatten': True})['sessionId']
        return Page(self, session, page['targetId'])

    def new_page(self):
        """Another page (a tab) of the same browser, its profile shared."""
        target = self.send('Target.createTarget', {'url': 'about:blank'})['targetId']
        session = self.send('Target.attachToTarget', {'targetId': target, 'flatten': True})['sessionId']
        return Page(self, session, target)


class Page:
    def __init__(self, browser, session, target):
        self.browser = browser
        self.session = session
        self.target = target

    def close(self):
        self.browser.send('Target.closeTarget', {'targetId': self.target})

    def call(self, method, **params):
        return self.browser.send(method, params, self.session)

    def wait_event(self, method, timeout=30, match=None):
        return self.browser.wait_event(method, self.session, timeout, match)

    def drop_events(self, method):
        self.browser.drop_events(method, self.session)

    def evaluate(self, expression, await_promise=False):
        """The value of a JavaScript expression in the page."""
        r = self.call('Runtime.evaluate', expression=expression, returnByValue=True, awaitPromise=await_promise)
        if 'exceptionDetails' in r:
            raise ProtocolError('%s: %s' % (expression, r['exceptionDetails'].get('text')))
        return r['result'].get('value')

    def wait_for(self, expression, timeout=30):
        """Waits until the expression is true in the page; its last value."""
        deadline = time.monotonic() + timeout
        while True:
            value = self.evaluate(expression)
            if value or time.monotonic() > deadline:
                return value
            time.sleep(0.1)
