#!/usr/bin/python3
"""The browser test's web server: serves the page's folder on the loopback
address, as `python3 -m http.server` does, and takes the page's reports:
PUT /report/NAME stores the body as NAME in the report folder (complete or
not at all). Writes the port it listens on into PORT_FILE once it listens.

    server.py PAGE_DIR REPORT_DIR PORT_FILE
"""
import functools
import http.server
import os
import sys
import urllib.parse


class Handler(http.server.SimpleHTTPRequestHandler):
    reports = ''

    def do_PUT(self):
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        name = path[len('/report/'):] if path.startswith('/report/') else ''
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
        super().end_headers()

    def log_message(self, format, *args):
        pass


def main():
    page_dir, report_dir, port_file = sys.argv[1:4]
    Handler.reports = report_dir
    handler = functools.partial(Handler, directory=page_dir)
    with http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler) as server:
        with open(port_file + '.part', 'w') as f:
            f.write('%d\n' % server.server_address[1])
        os.replace(port_file + '.part', port_file)
        server.serve_forever()


if __name__ == '__main__':
    main()
