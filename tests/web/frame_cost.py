#!/usr/bin/env python3
"""The frame cost of the browser build in headless Chromium beside the desktop build run headless,
   over the same frames: the title, and the fight's opening with its pages turned.
   frame_cost.py NATIVE_BINARY WEB_BUILD_FOLDER [FIGHT_FRAMES]
   With FIGHT_FRAMES it also plays that many frames of the whole boss fight as the desktop
   benchmark does (developer mode, Z every 7 frames): at the page's 60 frames a second, 28,000
   take about eight minutes."""
import os
import subprocess
import sys
import tempfile
import threading
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cdp import Browser  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools'))
import serve_web  # noqa: E402

native, web = sys.argv[1], sys.argv[2]
tmp = tempfile.mkdtemp(prefix='bw-cost-')
fight = [f'{f} press Z\n{f + 3} press X' for f in range(20, 1200, 6)]
cases = [('title', 1200, None, None), ('fight', 1200, fight, ['Encounter_Start 0'])]
if len(sys.argv) > 3:
    n = int(sys.argv[3])
    whole = ['30 press B'] + [f'{f} press Z' for f in range(40, n + 1, 7)]
    cases.append(('whole fight', n, whole, ['@2 Encounter_Start 0']))
# The page draws every frame it shows; so does the desktop build here, where it can skip unseen ones.
usage = subprocess.run([native, '--help'], capture_output=True, text=True)
draw_all = ['--draw-all'] if '--draw-all' in usage.stdout + usage.stderr else []

server = serve_web.serve(web)
threading.Thread(target=server.serve_forever, daemon=True).start()
browser = Browser(f'{tmp}/profile')
try:
    for name, frames, script, console in cases:
        q = {'frames': frames, 'stats': 1}
        args = [native, '--headless', '--frames', str(frames), '--workdir', f'{tmp}/{name}', '--stats'] + draw_all
        if script:
            q['input'] = ';'.join(l for s in script for l in s.split('\n'))
            with open(f'{tmp}/in.txt', 'w') as f:
                f.write('\n'.join(script) + '\n')
            args += ['--input', f'{tmp}/in.txt']
        if console:
            q['console'] = ';'.join(console)
            with open(f'{tmp}/c.txt', 'w') as f:
                f.write('\n'.join(console) + '\n')
            args += ['--console', f'{tmp}/c.txt']
        browser.goto(f'http://127.0.0.1:{server.server_address[1]}/index.html?' + urllib.parse.urlencode(q))
        browser.wait("!!document.getElementById('stats')", 300 + frames / 30)
        print(f'{name}, Chromium:\n' + browser.eval("document.getElementById('stats').textContent"))
        run = subprocess.run(args, capture_output=True, text=True)
        print(f'{name}, desktop headless:\n' + run.stdout[-600:] + run.stderr[-600:])
finally:
    browser.close()
    server.shutdown()
