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
import replay_across  # noqa: E402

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
    data = base64.b64decode(browser.eval(f"document.getElementById('shot-{shot}').textContent").split(',', 1)[1])
    keep(data)
    return png.decode(data), browser.eval(
        "(document.getElementById('file') || {}).textContent")


def keep(data):
    # The page's frames stay in the temporary folder for a look.
    global kept
    kept += 1
    with open(f'{tmp}/page-{kept}.png', 'wb') as f:
        f.write(data)


kept = 0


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

    # The boss's first words in the fight, typed in the brush face that keeps its ink after the pen.
    same('first speech, frame 300', run_page(browser, port, 300, 300, console=['Encounter_Start 0'])[0],
         run_native(f'{tmp}/n5', 300, 300, console=['Encounter_Start 0']))

    # The fight's opening from the console, its pages turned by Z and X: bullets, board and text.
    fight = [f'{f} press Z\n{f + 3} press X' for f in range(20, 600, 6)]
    same('fight, frame 600', run_page(browser, port, 600, 600, fight, console=['Encounter_Start 0'])[0],
         run_native(f'{tmp}/n4', 600, 600, fight, console=['Encounter_Start 0']))

    # A replay made in the page is the desktop's own, and plays there (before the panel changes
    # the difficulty this page keeps).
    replay_across.check(browser, port, native, tmp, failures)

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

KEYS = {'O': ('o', 'KeyO', 79), 'Z': ('z', 'KeyZ', 90), 'RIGHT': ('ArrowRight', 'ArrowRight', 39),
        'UP': ('ArrowUp', 'ArrowUp', 38)}


def later(browser, n, timeout=30):
    """Waits until the game has run `n` more frames."""
    browser.wait(f'Module.frame >= {browser.eval("Module.frame") + n}', timeout)


def press(browser, name):
    """A key held for two frames, as a finger does (the input map reads held keys)."""
    key, code, vk = KEYS[name]
    browser.call('Input.dispatchKeyEvent', type='keyDown', key=key, code=code, windowsVirtualKeyCode=vk)
    later(browser, 2)
    browser.call('Input.dispatchKeyEvent', type='keyUp', key=key, code=code, windowsVirtualKeyCode=vk)


def canvas(browser):
    data = base64.b64decode(browser.eval("document.getElementById('canvas').toDataURL('image/png')").split(',', 1)[1])
    keep(data)
    return png.decode(data)


def fresh_page(profile):
    """A page on an empty storage (another port is another origin), once the game runs."""
    server = serve_web.serve(web)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    browser = Browser(f'{tmp}/{profile}')
    browser.goto(f'http://127.0.0.1:{server.server_address[1]}/index.html')
    if not browser.wait('window.Module && Module.frame > 30', 180):
        browser.close()
        server.shutdown()
        raise AssertionError(f'the page did not start; console: {browser.console[-5:]}')
    return server, browser


def on_canvas(browser, x, y):
    """A point of the game's 640x480 frame in page coordinates, and the scale it is shown at."""
    left, top, k = browser.eval(
        "(r => [r.left, r.top, r.width / 640])(document.getElementById('canvas').getBoundingClientRect())")
    return left + x * k, top + y * k, k


def click(browser, x, y):
    px, py, _ = on_canvas(browser, x, y)
    browser.call('Input.dispatchMouseEvent', type='mouseMoved', x=px, y=py)
    for kind in ('mousePressed', 'mouseReleased'):
        browser.call('Input.dispatchMouseEvent', type=kind, x=px, y=py, button='left', clickCount=1)


# Real browser events (keyboard, mouse on a canvas shown at twice the size): O, then four clicks on
# UP; once the panel is still, the canvas equals the desktop frame, and the key started the sound.
# Then a tap on the confirm side shows the touch overlay and its Enter leaves the title.
server, browser = fresh_page('profile2')
try:
    if browser.eval('bwSound().state') != 'none':
        failures.append('sound started before any gesture')
    press(browser, 'O')
    later(browser, 130)
    if on_canvas(browser, 0, 0)[2] != 2:
        failures.append(f'the canvas is shown at {on_canvas(browser, 0, 0)[2]} times, expected the whole multiple 2')
    for _ in range(4):
        click(browser, 500, 95)
        later(browser, 10)
    later(browser, 120)
    sound = browser.eval('bwSound()')
    if sound['state'] != 'running' or sound['queued'] <= 0:
        failures.append(f'no sound after the key: {sound}')
    same('panel by real events', canvas(browser), run_native(f'{tmp}/n3', 300, 300, PANEL))

    browser.call('Emulation.setTouchEmulationEnabled', enabled=True, maxTouchPoints=4)
    px, py, _ = on_canvas(browser, 600, 100)
    browser.call('Input.dispatchTouchEvent', type='touchStart', touchPoints=[{'x': px, 'y': py, 'id': 1}])
    later(browser, 5)
    browser.call('Input.dispatchTouchEvent', type='touchEnd', touchPoints=[])
    if not browser.wait('Module.touchOverlay', 10):
        failures.append('a tap did not bring up the touch overlay')
    canvas(browser)
    if browser.wait("Module.room == 'room_menu'", 20) is None:
        failures.append(f'the tap on confirm did not leave the title: room {browser.eval("Module.room")}')
finally:
    browser.close()
    server.shutdown()

# A player's way from the title to the fight with real events: O and a click on the new aim bar
# skin, Z to start, a name of two letters, then Z until the boss has met the player and the battle
# runs, with the sound going all along.
server, browser = fresh_page('profile3')
try:
    press(browser, 'O')
    later(browser, 60)
    click(browser, 450, 171)
    later(browser, 10)
    for name, wait in (('Z', 70), ('Z', 10), ('Z', 10), ('RIGHT', 10), ('Z', 10), ('UP', 10), ('RIGHT', 10),
                       ('RIGHT', 10), ('Z', 10), ('RIGHT', 10), ('Z', 10)):
        press(browser, name)
        later(browser, wait)
    for _ in range(2000):
        if browser.eval('Module.room') == 'room_battle':
            break
        press(browser, 'Z')
        later(browser, 6)
    if browser.eval('Module.room') != 'room_battle':
        failures.append(f'the way to the fight ended in {browser.eval("Module.room")} at frame {browser.eval("Module.frame")}')
    later(browser, 200)
    canvas(browser)
    sound = browser.eval('bwSound()')
    if sound['state'] != 'running' or sound['queued'] <= 0 or sound['peak'] < 0.01:
        failures.append(f'no sound in the fight: {sound}')
finally:
    browser.close()
    server.shutdown()

print(f'the page frames are in {tmp}')
for f in failures:
    print('FAIL:', f)
sys.exit(1 if failures else 0)
