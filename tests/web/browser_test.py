#!/usr/bin/env python3
"""The browser build in headless Chromium against the desktop build run headless:
   the same frames pixel for pixel, a save made in the page still there after a reload, and real
   key and mouse events reaching the game.
   browser_test.py NATIVE_BINARY WEB_BUILD_FOLDER"""
import base64
import os
import subprocess
import sys
import tempfile
import threading
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import png  # noqa: E402
from cdp import Browser  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools'))
import serve_web  # noqa: E402

native, web = sys.argv[1], sys.argv[2]
tmp = tempfile.mkdtemp(prefix='bw-web-')
failures = []

# The title's settings panel opened with O, then four clicks on its UP arrow (difficulty 2).
PANEL = ['20 press O', '150 mouse 500 95'] + [f'{f} mousedown left\n{f + 1} mouseup left'
                                               for f in (160, 170, 180, 190)]


def run_native(workdir, frames, shot, script=None, console=None):
    args = [native, '--headless', '--frames', str(frames), '--workdir', workdir,
            '--screenshot', f'{shot}:{tmp}/native.png']
    if console:
        with open(f'{tmp}/console.txt', 'w') as f:
            f.write('\n'.join(console) + '\n')
        args += ['--console', f'{tmp}/console.txt']
    if script:
        with open(f'{tmp}/in.txt', 'w') as f:
            f.write('\n'.join(script) + '\n')
        args += ['--input', f'{tmp}/in.txt']
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL)
    with open(f'{tmp}/native.png', 'rb') as f:
        return png.decode(f.read())


def run_page(browser, port, frames, shot, script=None, show=None, console=None):
    q = {'frames': frames, 'screenshot': shot}
    if console:
        q['console'] = ';'.join(console)
    if script:
        q['input'] = ';'.join(l for s in script for l in s.split('\n'))
    if show:
        q['show'] = show
    browser.goto(f'http://127.0.0.1:{port}/index.html?' + urllib.parse.urlencode(q))
    got = browser.wait("(document.getElementById('done') || document.getElementById('error') || {}).textContent", 180)
    if got != str(frames):
        raise AssertionError(f'the page did not finish: {got!r}; console: {browser.console[-5:]}')
    # Saving to IndexedDB finishes after the frame that wrote the file.
    browser.wait('!window.bwSaving()', 30)
    data = browser.eval(f"document.getElementById('shot-{shot}').textContent")
    return png.decode(base64.b64decode(data.split(',', 1)[1])), browser.eval(
        "(document.getElementById('file') || {}).textContent")


def same(what, page, desktop):
    w, h, rows = page
    if (w, h) != desktop[:2]:
        failures.append(f'{what}: canvas {w}x{h}, desktop {desktop[0]}x{desktop[1]}')
        return
    bad = [(x, y) for y in range(h) if rows[y] != desktop[2][y]
           for x in range(w) if rows[y][3 * x:3 * x + 3] != desktop[2][y][3 * x:3 * x + 3]]
    if bad:
        failures.append(f'{what}: {len(bad)} pixels differ, first at {bad[0]}')


server = serve_web.serve(web)
threading.Thread(target=server.serve_forever, daemon=True).start()
port = server.server_address[1]
browser = Browser(f'{tmp}/profile')
try:
    # The title as it stands after 300 frames: logo, vine, heart and both prompts in the CJK face.
    same('title, frame 300', run_page(browser, port, 300, 300)[0], run_native(f'{tmp}/n1', 300, 300))

    # The fight's opening from the console, its pages turned by Z and X: bullets, board and text.
    fight = [f'{f} press Z\n{f + 3} press X' for f in range(20, 600, 6)]
    same('fight, frame 600', run_page(browser, port, 600, 600, fight, console=['Encounter_Start 0'])[0],
         run_native(f'{tmp}/n4', 600, 600, fight, console=['Encounter_Start 0']))

    # The settings panel after the clicks; both builds write draviknd.sav.
    page, _ = run_page(browser, port, 200, 200, PANEL)
    same('settings panel, frame 200', page, run_native(f'{tmp}/n2', 200, 200, PANEL))

    # A new page load keeps the save: the file is there, and the panel shows what it says.
    page, saved = run_page(browser, port, 140, 140, ['30 press O'], show='draviknd.sav')
    if (saved or '').strip() != '2':
        failures.append(f'after the reload draviknd.sav holds {saved!r}, expected 2')
    same('settings panel after a reload, frame 140', page, run_native(f'{tmp}/n2', 140, 140, ['30 press O']))
finally:
    browser.close()
    server.shutdown()

# Real browser events (keyboard, mouse on a canvas shown at twice the size) on an empty storage
# (another port is another origin): O, then four clicks on UP; once the panel is still, the canvas
# equals the desktop frame, and the key started the sound.
server = serve_web.serve(web)
threading.Thread(target=server.serve_forever, daemon=True).start()
browser = Browser(f'{tmp}/profile2')
try:
    browser.goto(f'http://127.0.0.1:{server.server_address[1]}/index.html')
    if not browser.wait('Module.frame > 30', 180):
        raise AssertionError(f'the page did not start; console: {browser.console[-5:]}')
    if browser.eval('bwSound().state') != 'none':
        failures.append('sound started before any gesture')
    for kind in ('keyDown', 'keyUp'):
        browser.call('Input.dispatchKeyEvent', type=kind, key='o', code='KeyO', windowsVirtualKeyCode=79)
    browser.wait(f'Module.frame > {browser.eval("Module.frame") + 130}', 30)
    box = browser.eval("(r => [r.left, r.top, r.width / 640])(document.getElementById('canvas').getBoundingClientRect())")
    if box[2] != 2:
        failures.append(f'the canvas is shown at {box[2]} times, expected the whole multiple 2')
    x, y = box[0] + 500 * box[2], box[1] + 95 * box[2]
    browser.call('Input.dispatchMouseEvent', type='mouseMoved', x=x, y=y)
    for _ in range(4):
        for kind in ('mousePressed', 'mouseReleased'):
            browser.call('Input.dispatchMouseEvent', type=kind, x=x, y=y, button='left', clickCount=1)
        browser.wait(f'Module.frame > {browser.eval("Module.frame") + 10}', 10)
    browser.wait(f'Module.frame > {browser.eval("Module.frame") + 120}', 30)
    sound = browser.eval('bwSound()')
    if sound['state'] != 'running' or sound['queued'] <= 0:
        failures.append(f'no sound after the key: {sound}')
    data = browser.eval("document.getElementById('canvas').toDataURL('image/png')")
    same('panel by real events', png.decode(base64.b64decode(data.split(',', 1)[1])),
         run_native(f'{tmp}/n3', 300, 300, PANEL))
finally:
    browser.close()
    server.shutdown()

for f in failures:
    print('FAIL:', f)
sys.exit(1 if failures else 0)
