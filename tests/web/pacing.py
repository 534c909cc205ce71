#!/usr/bin/env python3
"""How the page paces the game in headless Chromium, optionally on a slowed-down CPU: per second
   of the run, the display refreshes, the new pictures shown and the game frames run; refreshes
   that showed no new frame or two; the longest time without a new picture; sound lost to silence.
   pacing.py WEB_BUILD_FOLDER [CPU_SLOWDOWN=1] [SECONDS=30] [console lines, ';' between]
   e.g. pacing.py build/web 4 40 'Encounter_Start 0;@200 Vesk_DebugStartTurn 8'"""
import os
import sys
import tempfile
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cdp import Browser  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools'))
import serve_web  # noqa: E402

web = sys.argv[1]
rate = float(sys.argv[2]) if len(sys.argv) > 2 else 1
seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 30
console = sys.argv[4] if len(sys.argv) > 4 else 'Encounter_Start 0'
# Z and X every few frames turn the fight's pages (the server takes addresses up to 64 KB).
script = ';'.join(f'{f} press Z;{f + 3} press X' for f in range(20, 4000, 6))

server = serve_web.serve(web)
threading.Thread(target=server.serve_forever, daemon=True).start()
browser = Browser(tempfile.mkdtemp(prefix='bw-pace-'))
# Each display refresh: its time and the game frame the page shows.
WATCH = """window.bwSeen = [];
(function watch(t) { if (window.Module && Module.frame) bwSeen.push([t, Module.frame]); requestAnimationFrame(watch); })();"""
try:
    browser.call('Page.addScriptToEvaluateOnNewDocument', source=WATCH)
    q = {'console': console, 'input': script}
    browser.goto(f'http://127.0.0.1:{server.server_address[1]}/index.html?' + urllib.parse.urlencode(q))
    browser.wait('window.Module && Module.frame > 10', 120)
    # A key starts the sound (the first gesture), then the CPU slows down.
    browser.call('Input.dispatchKeyEvent', type='keyDown', key='z', code='KeyZ', windowsVirtualKeyCode=90, text='z')
    browser.call('Input.dispatchKeyEvent', type='keyUp', key='z', code='KeyZ', windowsVirtualKeyCode=90)
    browser.call('Emulation.setCPUThrottlingRate', rate=rate)
    browser.eval('bwSeen.length = 0; bwSound()')
    s0 = browser.eval('bwSound().starved || 0')
    time.sleep(seconds)
    seen = browser.eval('bwSeen')
    sound = browser.eval('bwSound()')
    browser.call('Emulation.setCPUThrottlingRate', rate=1)
finally:
    browser.close()
    server.shutdown()

refreshes = len(seen) - 1
steps = [seen[i + 1][1] - seen[i][1] for i in range(refreshes)]
gaps = [seen[i + 1][0] - seen[i][0] for i in range(refreshes)]
span = (seen[-1][0] - seen[0][0]) / 1000
shown = sum(1 for s in steps if s > 0)
longest, t_last = 0, seen[0][0]
for (t, f), s in zip(seen[1:], steps):
    if s > 0:
        longest = max(longest, t - t_last)
        t_last = t
print(f'CPU slowdown {rate}x, {span:.1f} s, room frames {seen[0][1]}..{seen[-1][1]}')
print(f'refreshes {refreshes / span:.1f}/s (median {sorted(gaps)[len(gaps) // 2]:.1f} ms), new pictures '
      f'{shown / span:.1f}/s, game frames {(seen[-1][1] - seen[0][1]) / span:.1f}/s')
print(f'refreshes with no new frame {steps.count(0)}, with two {steps.count(2)}, with more {sum(s > 2 for s in steps)}; '
      f'longest without a new picture {longest:.0f} ms')
print(f'sound: {sound["state"]}, worklet {sound.get("worklet")}, silence where sound was owed '
      f'{((sound.get("starved") or 0) - s0) / 48000:.2f} s (counted by this build only)')
