#!/usr/bin/env python3
"""Serves the browser build on 127.0.0.1 and prints its address.
   python3 tools/serve_web.py [FOLDER] [PORT]    (PORT: 8613 unless given; 0 is any free one)
   The browser keeps saves per address, port included: the same port finds the same saves."""
import errno
import http.server
import socketserver
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      '.wasm': 'application/wasm', '.js': 'text/javascript', '.data': 'application/octet-stream'}

    isolated = True

    def end_headers(self):
        # A rebuilt game is picked up by a reload.
        self.send_header('Cache-Control', 'no-cache')
        # An isolated page shares its sound with the audio thread instead of posting it a frame at
        # a time (and its clock is finer). The page needs nothing from other addresses.
        if self.isolated:
            self.send_header('Cross-Origin-Opener-Policy', 'same-origin')
            self.send_header('Cross-Origin-Embedder-Policy', 'require-corp')
        super().end_headers()

    def log_message(self, *args):
        pass


class Plain(Handler):
    isolated = False


def serve(folder, port=0, isolated=True):
    """Without `isolated` the page runs as under a server that sends no cross-origin headers."""
    kind = Handler if isolated else Plain
    handler = lambda *a, **k: kind(*a, directory=folder, **k)
    socketserver.TCPServer.allow_reuse_address = True
    return socketserver.ThreadingTCPServer(('127.0.0.1', port), handler)


DEFAULT_PORT = 8613

if __name__ == '__main__':
    folder = sys.argv[1] if len(sys.argv) > 1 else 'build-web'
    try:
        port = int(sys.argv[2]) if len(sys.argv) > 2 else DEFAULT_PORT
    except ValueError:
        sys.exit(f'serve_web: the port must be a number, not {sys.argv[2]!r}')
    try:
        httpd = serve(folder, port)
    except OSError as e:
        if e.errno != errno.EADDRINUSE:
            raise
        sys.exit(f'serve_web: port {port} is in use (the game served already, or another server).\n'
                 f'Pick another: bash tools/bootstrap.sh web PORT (or python3 tools/serve_web.py {folder} PORT);\n'
                 'saves belong to the address, so a new port starts without the saves of this one.')
    with httpd:
        print(f'serving {folder} at http://127.0.0.1:{httpd.server_address[1]}/  (Ctrl+C stops)', flush=True)
        try:
            httpd.serve_forever()
        except KeyboardInterrupt:
            pass
