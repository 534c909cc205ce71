#!/usr/bin/env python3
"""Serves the browser build on 127.0.0.1 and prints its address.
   python3 tools/serve_web.py [FOLDER] [PORT]    (PORT 0 or none: a free one)"""
import http.server
import socketserver
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      '.wasm': 'application/wasm', '.js': 'text/javascript', '.data': 'application/octet-stream'}

    def end_headers(self):
        # A rebuilt game is picked up by a reload.
        self.send_header('Cache-Control', 'no-cache')
        super().end_headers()

    def log_message(self, *args):
        pass


def serve(folder, port=0):
    handler = lambda *a, **k: Handler(*a, directory=folder, **k)
    socketserver.TCPServer.allow_reuse_address = True
    return socketserver.ThreadingTCPServer(('127.0.0.1', port), handler)


if __name__ == '__main__':
    folder = sys.argv[1] if len(sys.argv) > 1 else 'build-web'
    port = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    with serve(folder, port) as httpd:
        print(f'serving {folder} at http://127.0.0.1:{httpd.server_address[1]}/  (Ctrl+C stops)', flush=True)
        try:
            httpd.serve_forever()
        except KeyboardInterrupt:
            pass
