#!/usr/bin/env python3
"""The frame cost of the browser build in headless Chromium beside the desktop build run headless,
   over the same frames: the title, and the fight's opening with its pages turned.
   frame_cost.py NATIVE_BINARY WEB_BUILD_FOLDER [FIGHT_FRAMES] [--repeat N] [--cpus LIST] [--silent] [--only NAME]
   With FIGHT_FRAMES it also plays that many frames of the whole boss fight as the desktop
   benchmark does (developer mode, Z every 7 frames): at the page's 60 frames a second, 28,000
   take about eight minutes.
   --cpus runs the browser (all its processes) and the desktop build on those CPUs only (taskset
   syntax, e.g. 12-14); --repeat plays each case N times, each in a fresh browser, and gives every
   figure's minimum and median over the runs. The sound runs (a click outside the picture starts
   it, as a player's would) unless --silent. --only plays one case ('title', 'fight', 'whole fight').
   --plain serves the page without the cross-origin headers that isolate it, as a server that
   knows nothing of them would: the sound then goes to the audio thread as messages.

   Per run and case it tells, each as median, p99 and worst over the frames:
   - game frame: the game's own frame (step and draw: the wasm), as the desktop's --stats measures it;
   - page: the whole display-refresh callback, what the browser waits for: the frames run, their
     sound mixed and handed to the audio thread, the picture copied to the canvas;
   - picture and sound: those two parts of it;
   - late refreshes: display refreshes that came more than 1.5 periods after the one before (the
     browser's own work, or the page's, made it miss one), and where the wasm heap grew.
   The page's clock is exact to 5 us here: the server sends the headers that isolate the page
   (without them Chromium rounds it to 0.1 ms)."""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import urllib.parse
import json

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cdp import Browser  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools'))
import serve_web  # noqa: E402

ap = argparse.ArgumentParser()
ap.add_argument('native')
ap.add_argument('web')
ap.add_argument('fight_frames', nargs='?', type=int)
ap.add_argument('--repeat', type=int, default=1)
ap.add_argument('--cpus')
ap.add_argument('--silent', action='store_true')
ap.add_argument('--plain', action='store_true', help='serve without the isolating headers')
ap.add_argument('--only')
ap.add_argument('--keep', help='a folder for each run\'s per-frame costs (JSON)')
a = ap.parse_args()
native, web = a.native, a.web
wrap = ['taskset', '-c', a.cpus] if a.cpus else []

tmp = tempfile.mkdtemp(prefix='bw-cost-')
fight = [f'{f} press Z\n{f + 3} press X' for f in range(20, 1200, 6)]
cases = [('title', 1200, None, None), ('fight', 1200, fight, ['Encounter_Start 0'])]
if a.fight_frames:
    n = a.fight_frames
    whole = ['30 press B'] + [f'{f} press Z' for f in range(40, n + 1, 7)]
    cases.append(('whole fight', n, whole, ['@2 Encounter_Start 0']))
if a.only:
    cases = [c for c in cases if c[0] == a.only]
# The page draws every frame it shows; so does the desktop build here, where it can skip unseen ones.
usage = subprocess.run([native, '--help'], capture_output=True, text=True)
draw_all = ['--draw-all'] if '--draw-all' in usage.stdout + usage.stderr else []


server = serve_web.serve(web, isolated=not a.plain)
threading.Thread(target=server.serve_forever, daemon=True).start()
port = server.server_address[1]

# Each display refresh's time, taken by the page before the game's own callback runs.
WATCH = """window.bwRefreshes = [];
(function watch(t) { if (t) bwRefreshes.push(t); requestAnimationFrame(watch); })();"""


def figures(v):
    s = sorted(v)
    return s[len(s) // 2], s[min(len(s) - 1, int(len(s) * 0.99))], s[-1]


def line(what, v):
    med, p99, top = figures(v)
    return f'  {what}: median {med:.3f} ms, p99 {p99:.3f} ms, max {top:.3f} ms'


def play(name, frames, script, console):
    q = {'frames': frames, 'stats': 1}
    if script:
        q['input'] = ';'.join(l for s in script for l in s.split('\n'))
    if console:
        q['console'] = ';'.join(console)
    browser = Browser(f'{tmp}/profile-{name}-{os.getpid()}-{play.runs}', wrap=wrap)
    play.runs += 1
    try:
        browser.call('Page.addScriptToEvaluateOnNewDocument', source=WATCH)
        browser.goto(f'http://127.0.0.1:{port}/index.html?' + urllib.parse.urlencode(q))
        browser.wait('window.Module', 60)
        if not a.silent:  # a click beside the picture: the player's first gesture starts the sound
            for kind in ('mousePressed', 'mouseReleased'):
                browser.call('Input.dispatchMouseEvent', type=kind, x=2, y=2, button='left', clickCount=1)
        end = browser.wait("(document.getElementById('done') || document.getElementById('error') || {}).textContent",
                           300 + frames / 30)
        if end != str(frames):
            sys.exit(f'{name}: the page stopped with {end!r}')
        costs = json.loads(browser.eval("document.getElementById('costs').textContent"))
        stats = browser.eval("document.getElementById('stats').textContent")
        seen = browser.eval('bwRefreshes')
        isolated = browser.eval('crossOriginIsolated')
        sound = browser.eval('bwSound()')
    finally:
        browser.close()
    period = 1000 / 60
    gaps = [seen[i + 1] - seen[i] for i in range(len(seen) - 1)]
    refresh = costs['refresh']
    r = {
        'game frame': costs['frame'],
        'page': [x[1] for x in refresh],
        'picture': [x[2] for x in refresh],
        'sound': [x[3] for x in refresh],
        'late': sum(1 for g in gaps if g > 1.5 * period),
        'heap': costs['heap'],
        'worst': sorted(refresh, key=lambda x: -x[1])[:6],
        'refresh': refresh,
        'stats': stats,
        'isolated': isolated,
        'sound state': sound,
    }
    return r


play.runs = 0

try:
    for name, frames, script, console in cases:
        runs = []
        for i in range(a.repeat):
            r = play(name, frames, script, console)
            runs.append(r)
            if a.keep:
                os.makedirs(a.keep, exist_ok=True)
                with open(os.path.join(a.keep, f'{name.replace(" ", "_")}-{i + 1}.json'), 'w') as f:
                    json.dump({k: v for k, v in r.items() if k != 'stats'}, f)
            print(f'{name}, Chromium, run {i + 1} of {a.repeat}'
                  f'{"" if r["isolated"] else " (clock rounded to 0.1 ms: the page is not isolated)"}'
                  f'{", sound " + r["sound state"]["state"] if not a.silent else ", silent"}'
                  f'{" (shared with the audio thread)" if r["sound state"].get("shared") else ""}:')
            for what in ('game frame', 'page', 'picture', 'sound'):
                print(line(what, r[what]))
            print(f'  late refreshes: {r["late"]} of {len(r["page"])}; the heap grew at frames '
                  f'{", ".join(f"{f} (to {b >> 20} MB)" for f, b in r["heap"]) or "none"}')
            print('  worst page refreshes (frame: page, picture, sound ms, samples mixed): ' +
                  ', '.join(f'{int(w[0])}: {w[1]:.2f}, {w[2]:.2f}, {w[3]:.2f}, {w[4]}' for w in r['worst']))
            if i == 0:
                print('  the game\'s own --stats:\n    ' + r['stats'].strip().replace('\n', '\n    '))
            sys.stdout.flush()
        if a.repeat > 1:
            print(f'{name}, Chromium over {a.repeat} runs (min / median of each figure):')
            for what in ('game frame', 'page', 'picture', 'sound'):
                f = [figures(r[what]) for r in runs]
                print(f'  {what}: ' + ', '.join(
                    f'{label} {min(x[k] for x in f):.3f} / {statistics.median(x[k] for x in f):.3f} ms'
                    for k, label in enumerate(('median', 'p99', 'max'))))
            late = [r['late'] for r in runs]
            print(f'  late refreshes: {min(late)} / {statistics.median(late)}')
        args = wrap[:2] + [a.cpus.split(',')[0].split('-')[0]] if wrap else []
        args += [native, '--headless', '--frames', str(frames), '--workdir', f'{tmp}/{name}', '--stats'] + draw_all
        if script:
            with open(f'{tmp}/in.txt', 'w') as f:
                f.write('\n'.join(script) + '\n')
            args += ['--input', f'{tmp}/in.txt']
        if console:
            with open(f'{tmp}/c.txt', 'w') as f:
                f.write('\n'.join(console) + '\n')
            args += ['--console', f'{tmp}/c.txt']
        run = subprocess.run(args, capture_output=True, text=True)
        text = run.stdout + run.stderr
        print(f'{name}, desktop headless:\n' + text[max(0, text.find('step: mean')):].rstrip() + '\n')
        sys.stdout.flush()
finally:
    server.shutdown()
