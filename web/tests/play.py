#!/usr/bin/python3
"""Opens the page in headless Chromium as a visitor who follows a script=
link and agrees to play it: the page's question before a script ("This link
plays a recorded script ...") is answered with OK, each time it comes; any
other dialog is dismissed and makes the run fail. Ends when FILE exists
(--until), when the browser ends, after --limit seconds, or when stopped by
a signal (SIGTERM), and then closes the browser.

    play.py URL PROFILE_DIR LOG_FILE [--until FILE] [--limit SECONDS]
            [-- CHROMIUM_OPTION ...]

Exit status 0, or 1 when FILE did not appear in time or another dialog came.
"""
import os
import signal
import sys
import time

from cdp import Browser, ProtocolError

QUESTION = 'This link plays a recorded script that may change your stored layouts. Play it?'


def main():
    args = sys.argv[1:]
    extra = []
    if '--' in args:
        extra = args[args.index('--') + 1:]
        args = args[:args.index('--')]
    url, profile, log = args[:3]
    options = args[3:]
    until = options[options.index('--until') + 1] if '--until' in options else ''
    limit = float(options[options.index('--limit') + 1]) if '--limit' in options else float('inf')

    def stop(*_):
        raise SystemExit(0)
    signal.signal(signal.SIGTERM, stop)

    status = 0
    with Browser(extra, profile, log) as browser:
        page = browser.open_page()
        page.call('Page.enable')
        page.browser.send('Page.navigate', {'url': url}, page.session, wait=False)
        deadline = time.monotonic() + limit
        while True:
            if until and os.path.exists(until):
                break
            if browser.proc.poll() is not None or time.monotonic() > deadline:
                status = 1 if until else 0
                break
            try:
                dialog = page.wait_event('Page.javascriptDialogOpening', timeout=0.2)
            except ProtocolError:
                status = 1 if until else 0
                break
            if dialog is None:
                continue
            asked = dialog.get('message') == QUESTION and dialog.get('type') == 'confirm'
            page.call('Page.handleJavaScriptDialog', accept=asked)
            if not asked:
                print('play.py: the page asked %r' % dialog.get('message'), file=sys.stderr)
                status = 1
                break
    return status


if __name__ == '__main__':
    sys.exit(main())
