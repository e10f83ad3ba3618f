#!/usr/bin/python3
"""The browser test's web server: serves the page's folder on the loopback
address, as `python3 -m http.server` does, and takes the page's reports:
PUT /report/NAME stores the body as NAME in the report folder (complete or
not at all). Writes the port it listens on into PORT_FILE once it listens.

    server.py PAGE_DIR REPORT_DIR PORT_FILE [--log FILE] [--any-origin]
              [--scripts DIR] [--also /FOLDER/ ...]

--log FILE: each request's method and path, a line each, into FILE.
--any-origin: every answer allows pages of any origin to read it and to PUT
(as a second site that allows cross-site reads would), so that a page that
reaches it from elsewhere is stopped by nothing but its own rules.
--scripts DIR: scripts/NAME.script beside the page is DIR/NAME.script (the
test's scripts, which the page as built does not carry).
--also /FOLDER/: the page is served at /FOLDER/ too, as a copy of it in
another folder of the server would be, and takes reports at
/FOLDER/report/NAME.
"""
import functools
import http.server
import os
import subprocess
import sys
import time
import urllib.parse


class Handler(http.server.SimpleHTTPRequestHandler):
    reports = ''
    log = ''
    any_origin = False
    scripts = ''
    folders = ['/']

    def send_head(self):
        self.note()
        return super().send_head()

    def note(self):
        if self.log:
            with open(self.log, 'a') as f:
                f.write('%s %s\n' % (self.command, self.path))

    def placed(self, path):
        """The folder of the page that `path` is in, and the rest of it."""
        for folder in sorted(self.folders, key=len, reverse=True):
            if path.startswith(folder):
                return folder, path[len(folder):]
        return '/', path.lstrip('/')

    def translate_path(self, path):
        path = urllib.parse.unquote(urllib.parse.urlsplit(path).path)
        _, rest = self.placed(path)
        if rest.startswith('scripts/'):
            name = rest[len('scripts/'):]
            if not self.scripts or '/' in name or name.startswith('.') or not name.endswith('.script'):
                return os.path.join(self.directory, '.none')
            return os.path.join(self.scripts, name)
        return super().translate_path('/' + rest)

    def do_OPTIONS(self):
        self.note()
        self.send_response(204)
        self.end_headers()

    def do_PUT(self):
        self.note()
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        _, rest = self.placed(path)
        name = rest[len('report/'):] if rest.startswith('report/') else ''
        if not name or '/' in name or name.startswith('.'):
            self.send_error(404)
            return
        body = self.rfile.read(int(self.headers.get('Content-Length', '0')))
        part = os.path.join(self.reports, '.' + name + '.part')
        with open(part, 'wb') as f:
            f.write(body)
        os.replace(part, os.path.join(self.reports, name))
        self.send_response(204)
        self.end_headers()

    def end_headers(self):
        # Every run of the page takes its files afresh.
        self.send_header('Cache-Control', 'no-store')
        if self.any_origin:
            self.send_header('Access-Control-Allow-Origin', '*')
            self.send_header('Access-Control-Allow-Methods', 'GET, PUT')
            self.send_header('Access-Control-Allow-Headers', '*')
        super().end_headers()

    def log_message(self, format, *args):
        pass


def start(page_dir, folder, *options):
    """For the tests in Python: this server in a process of its own, its
    reports and its port file in `folder` (made here). The process, and the
    port it listens on."""
    os.makedirs(folder)
    port_file = os.path.join(folder, 'port')
    server = subprocess.Popen(['/usr/bin/python3', os.path.abspath(__file__), page_dir, folder, port_file] +
                              list(options))
    for _ in range(100):
        if os.path.exists(port_file):
            break
        time.sleep(0.1)
    with open(port_file) as f:
        return server, int(f.read())


def main():
    page_dir, report_dir, port_file = sys.argv[1:4]
    options = sys.argv[4:]

    def values(option):
        return [options[i + 1] for i, o in enumerate(options[:-1]) if o == option]

    Handler.reports = report_dir
    Handler.log = (values('--log') or [''])[0]
    Handler.any_origin = '--any-origin' in options
    Handler.scripts = os.path.abspath((values('--scripts') or [''])[0]) if values('--scripts') else ''
    Handler.folders = ['/'] + values('--also')
    handler = functools.partial(Handler, directory=page_dir)
    with http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler) as server:
        with open(port_file + '.part', 'w') as f:
            f.write('%d\n' % server.server_address[1])
        os.replace(port_file + '.part', port_file)
        server.serve_forever()


if __name__ == '__main__':
    main()
