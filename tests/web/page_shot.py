#!/usr/bin/env python3
"""Writes the browser build's canvas after frame N as a PNG, run in headless Chromium.
   page_shot.py WEB_BUILD_FOLDER N OUT.png [page options, as in the address: input=...&console=...]"""
import base64
import os
import sys
import tempfile
import threading
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cdp import Browser  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools'))
import serve_web  # noqa: E402

web, frame, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
query = dict(urllib.parse.parse_qsl(sys.argv[4])) if len(sys.argv) > 4 else {}
query.update(frames=frame, screenshot=frame)
server = serve_web.serve(web)
threading.Thread(target=server.serve_forever, daemon=True).start()
browser = Browser(tempfile.mkdtemp(prefix='bw-shot-'))
try:
    browser.goto(f'http://127.0.0.1:{server.server_address[1]}/index.html?' + urllib.parse.urlencode(query))
    done = browser.wait("(document.getElementById('done') || document.getElementById('error') || {}).textContent", 600)
    if done != str(frame):
        sys.exit(f'the page stopped with {done!r}')
    data = browser.eval(f"document.getElementById('shot-{frame}').textContent")
    with open(out, 'wb') as f:
        f.write(base64.b64decode(data.split(',', 1)[1]))
finally:
    browser.close()
    server.shutdown()
