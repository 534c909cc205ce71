#!/usr/bin/env python3
"""The browser build as players meet it, in headless Chromium: sound from every kind of first
   gesture, saves that survive a page closed at any moment, shared links, a phone's screen played
   with touches only, holding Escape, a browser without WebAssembly, the browser's own keys, the
   picture at the player's scaling in the page and in full screen, the first start's notice about
   flashing lights, and a silent console.
   player_test.py WEB_BUILD_FOLDER"""
import base64
import json
import os
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import png  # noqa: E402
from cdp import Browser  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools'))
import serve_web  # noqa: E402

web = sys.argv[1]
tmp = tempfile.mkdtemp(prefix='bw-player-')
failures = []
server = serve_web.serve(web)
threading.Thread(target=server.serve_forever, daemon=True).start()
origin = f'http://127.0.0.1:{server.server_address[1]}'

KEYS = {'o': ('o', 'KeyO', 79), 'z': ('z', 'KeyZ', 90), 'Shift': ('Shift', 'ShiftLeft', 16),
        'Control': ('Control', 'ControlLeft', 17), 'Escape': ('Escape', 'Escape', 27),
        'Down': ('ArrowDown', 'ArrowDown', 40), 'Tab': ('Tab', 'Tab', 9), 'F5': ('F5', 'F5', 116),
        'r': ('r', 'KeyR', 82), 'f': ('f', 'KeyF', 70), '=': ('=', 'Equal', 187), '-': ('-', 'Minus', 189),
        '0': ('0', 'Digit0', 48), 'Left': ('ArrowLeft', 'ArrowLeft', 37), 'Enter': ('Enter', 'Enter', 13),
        'Right': ('ArrowRight', 'ArrowRight', 39), 'F4': ('F4', 'F4', 115)}
MODS = {'Alt': 1, 'Control': 2, 'Meta': 4, 'Shift': 8}


def start(browser, query='', timeout=120):
    browser.goto(f'{origin}/index.html{query}')
    if not browser.wait('window.Module && Module.frame > 30', timeout):
        raise AssertionError(f'the page did not start ({query}): {note(browser)!r}')


def later(browser, n):
    browser.wait(f'Module.frame >= {browser.eval("Module.frame") + n}', 60)


def key(browser, name, down=True, mods=()):
    k, code, vk = KEYS[name]
    m = sum(MODS[x] for x in mods)
    printable = len(k) == 1 and not mods
    browser.call('Input.dispatchKeyEvent', type=('keyDown' if printable else 'rawKeyDown') if down else 'keyUp',
                 key=k, code=code, windowsVirtualKeyCode=vk, modifiers=m, **({'text': k} if printable and down else {}))


def press(browser, name, frames=2):
    key(browser, name)
    later(browser, frames)
    key(browser, name, down=False)


def touch(browser, x, y, frames=3):
    browser.call('Input.dispatchTouchEvent', type='touchStart', touchPoints=[{'x': x, 'y': y, 'id': 1}])
    later(browser, frames)
    browser.call('Input.dispatchTouchEvent', type='touchEnd', touchPoints=[])


def click(browser, x, y):
    browser.call('Input.dispatchMouseEvent', type='mouseMoved', x=x, y=y)
    for kind in ('mousePressed', 'mouseReleased'):
        browser.call('Input.dispatchMouseEvent', type=kind, x=x, y=y, button='left', clickCount=1)


def box(browser, sel):
    return browser.eval(f"(r => r && r.width ? [r.left, r.top, r.width, r.height] : null)"
                        f"((e => e && getComputedStyle(e).display != 'none' ? e.getBoundingClientRect() : null)"
                        f"(document.querySelector('{sel}')))")


def note(browser):
    return browser.eval("document.getElementById('note').textContent")


def sound_runs(browser):
    later(browser, 30)
    s = browser.eval('bwSound()')
    return s['state'] == 'running' and s['queued'] > 0 and s['played'] > 0, s


def stored(browser):
    """The saved files as IndexedDB holds them, read from a page of the same address that is not the game."""
    browser.goto(f'{origin}/no-game-here')
    browser.wait("document.readyState == 'complete'", 20)
    return browser.eval("""new Promise((ok, no) => {
      const r = indexedDB.open('/save');
      r.onsuccess = () => {
        const db = r.result, out = {};
        if (!db.objectStoreNames.contains('FILE_DATA')) { db.close(); return ok(out); }
        const c = db.transaction(['FILE_DATA']).objectStore('FILE_DATA').openCursor();
        c.onsuccess = () => {
          const k = c.result;
          if (!k) { db.close(); return ok(out); }
          out[k.key] = k.value.contents ? Array.from(k.value.contents).join(',') : 'folder';
          k.continue();
        };
      };
      r.onerror = () => no(String(r.error));
    })""")


def check(what, ok, detail=''):
    if not ok:
        failures.append(f'{what} {detail}'.strip())


# ---- Sound from the first gesture of every kind. Shift, Control and Escape give the page no right
# to sound in this browser (nor in others): the page says so, and the next gesture starts it.
def sound(browser):
    browser.call('Emulation.setTouchEmulationEnabled', enabled=True, maxTouchPoints=4)
    gestures = [('a tap on the picture', lambda: touch(browser, 700, 550), True),
                ('a click', lambda: click(browser, 700, 550), True),
                ('a letter key', lambda: press(browser, 'o'), True),
                ('an arrow key', lambda: press(browser, 'Down'), True),
                ('Shift', lambda: press(browser, 'Shift'), False),
                ('Control', lambda: press(browser, 'Control'), False),
                ('Escape', lambda: press(browser, 'Escape'), False)]
    for what, gesture, grants in gestures:
        start(browser)
        check(f'sound before any gesture ({what})', browser.eval('bwSound().state') == 'none')
        gesture()
        runs, s = sound_runs(browser)
        if grants:
            check(f'no sound after {what} as the first gesture:', runs, s)
        else:
            check(f'after {what} the page does not say how sound starts:', 'Sound starts' in note(browser), note(browser))
            touch(browser, 700, 550)
            runs, s = sound_runs(browser)
            check(f'no sound from a tap after {what}:', runs, s)
    check('the console is not silent on a plain load and the first gestures:', not browser.complaints, browser.complaints)
    # Both ways to the audio thread carry the sound: the ring a page shares with it where the server
    # isolates the page, and messages from a server that sends no cross-origin headers.
    check('the isolated page does not share its sound with the audio thread:', s.get('shared'), s)
    plain = serve_web.serve(web, isolated=False)
    threading.Thread(target=plain.serve_forever, daemon=True).start()
    try:
        browser.goto(f'http://127.0.0.1:{plain.server_address[1]}/index.html')
        if not browser.wait('window.Module && Module.frame > 30', 120):
            raise AssertionError(f'the page without cross-origin headers did not start: {note(browser)!r}')
        press(browser, 'o')
        runs, s = sound_runs(browser)
        check('no sound from a page served without cross-origin headers:', runs and not s['shared'], s)
    finally:
        plain.shutdown()

# ---- Saves: the page closed at every moment of a load (restoring, then writing what the game
# writes at start) keeps every file. A closed tab is played by aborting every write after the
# first `cut`; a reload mid-way by navigating away at points of the load.
def saves(browser):
    # Files to keep: the title panel's difficulty (draviknd.sav) and look of the aim bar (dravikqte.sav).
    start(browser, '?input=' + ';'.join(['20 press O', '150 mouse 500 95'] + [
        f'{f} mousedown left;{f + 1} mouseup left' for f in (160, 170, 180, 190)] + [
        '200 mouse 450 171', '210 mousedown left', '211 mouseup left', '240 press X']))
    browser.wait('Module.frame > 300 && !bwSaving()', 60)
    first = stored(browser)
    check('the page stored no saves to test with:', sum(k.endswith('.sav') for k in first) >= 2, list(first))
    # A storage that answers each read a little later than the last (as a busy phone's does), and
    # a tab closed after `cut` writes: every write after those is rolled back.
    cut_writes = """(() => {
      let n = 0, reads = 0;
      const tx = IDBDatabase.prototype.transaction, get = IDBObjectStore.prototype.get;
      IDBDatabase.prototype.transaction = function (names, mode) {
        const t = tx.apply(this, arguments);
        if (mode === 'readwrite' && ++n > CUT) queueMicrotask(() => { try { t.abort(); } catch (e) {} });
        return t;
      };
      IDBObjectStore.prototype.get = function () {
        const r = get.apply(this, arguments), late = 300 * ++reads;
        let handler = null;
        Object.defineProperty(r, 'onsuccess', { set(f) { handler = f; }, get() { return handler; } });
        r.addEventListener('success', (e) => setTimeout(() => handler && handler.call(r, e), late));
        return r;
      };
    })();"""
    for cut in range(4):
        script = browser.call('Page.addScriptToEvaluateOnNewDocument', source=cut_writes.replace('CUT', str(cut)))
        start(browser)
        later(browser, 60)
        browser.call('Page.removeScriptToEvaluateOnNewDocument', identifier=script['identifier'])
        now = stored(browser)
        lost = [k for k in first if k not in now]
        check(f'a tab closed after {cut} writes of a load lost', not lost, lost)
    for wait in (0.05, 0.2, 0.5, 1.0, 2.0):
        browser.goto(f'{origin}/index.html')
        time.sleep(wait)
        now = stored(browser)
        lost = [k for k in first if k not in now]
        check(f'a reload {wait} s into a load lost', not lost, lost)
    # And what was restored is what the game reads: the panel still shows difficulty 2.
    start(browser, '?show=draviknd.sav')
    check('after the interrupted loads draviknd.sav holds', (browser.eval(
        "(document.getElementById('file') || {}).textContent") or '').strip() == '2',
        browser.eval("(document.getElementById('file') || {}).textContent"))

# ---- Shared links, a bad value, a browser without WebAssembly, holding Escape, the browser's keys.
def page(browser):
    for query in ('?fbclid=IwAR0abc', '?utm_source=news&utm_medium=social&utm_campaign=x', '?ref=share', '?seed=3&ref=x'):
        try:
            start(browser, query, 60)
        except AssertionError as e:
            failures.append(f'a shared link does not start: {e}')
    browser.goto(f'{origin}/index.html?frames=many&utm_source=x')
    told = browser.wait("(document.getElementById('error') || {}).textContent", 60)
    check('a bad value of a known option is not refused on the page:', told and 'frames' in told and
          'frames' in note(browser), f'{told!r} / {note(browser)!r}')
    browser.complaints.clear()  # that refusal is also written to the console, as it should be

    script = browser.call('Page.addScriptToEvaluateOnNewDocument', source='delete window.WebAssembly;')
    browser.goto(f'{origin}/index.html')
    time.sleep(3)
    check('a page without WebAssembly does not say so:', 'WebAssembly' in note(browser), note(browser))
    browser.call('Page.removeScriptToEvaluateOnNewDocument', identifier=script['identifier'])

    # Holding Escape: the desktop game ends; the page goes back to the title and says so.
    start(browser)
    press(browser, 'z')
    browser.wait("Module.room == 'room_menu'", 30)
    key(browser, 'Escape')
    later(browser, 70)
    key(browser, 'Escape', down=False)
    later(browser, 30)
    check('holding Escape did not go back to the title:', browser.eval('Module.room') == 'room_logo',
          browser.eval('Module.room'))
    check('holding Escape is not explained:', 'Escape' in note(browser), note(browser))
    f0 = browser.eval('Module.frame')
    time.sleep(1)
    check('the page froze after holding Escape', browser.eval('Module.frame') > f0 + 20)

    # A tab hidden during the fight comes back to the pause panel: no frame of the game runs under it.
    start(browser, '?console=Encounter_Start%200')
    later(browser, 60)
    browser.eval("Object.defineProperty(document, 'hidden', {get: () => true, configurable: true});"
                 "document.dispatchEvent(new Event('visibilitychange')); delete document.hidden;"
                 "document.dispatchEvent(new Event('visibilitychange'))")
    time.sleep(0.5)
    f0 = browser.eval('Module.frame')
    time.sleep(1)
    check('a hidden tab did not pause the fight:', browser.eval('Module.frame') <= f0 + 1,
          f'{f0} -> {browser.eval("Module.frame")}')

    # The browser's shortcuts keep their default action; the game's keys do not scroll or type.
    browser.eval("window.seen = []; addEventListener('keydown', e => seen.push(e.defaultPrevented))")
    cases = [('r', ('Control',), False), ('f', ('Control',), False), ('=', ('Control',), False),
             ('-', ('Control',), False), ('0', ('Control',), False), ('Left', ('Alt',), False),
             ('Tab', (), False), ('F5', (), False), ('z', (), True), ('Down', (), True), ('Enter', (), True)]
    for name, mods, game in cases:
        browser.eval('seen.length = 0')
        if name in ('r', 'F5'):
            # Without letting the reload happen: the page's own answer is what counts.
            browser.eval("addEventListener('keydown', e => { if (!e.defaultPrevented) e.preventDefault(); }, {once: true})")
        key(browser, name, mods=mods)
        key(browser, name, down=False, mods=mods)
        seen = browser.eval('seen')
        check(f'{"+".join(mods + (name,))}: the page {"kept" if game else "took"} the key', seen and seen[0] == game, seen)
    check('the console is not silent:', not browser.complaints, browser.complaints)

# ---- A phone, upright and on its side: the whole picture shown as large as it fits, the touch
# controls beside or below it (none over it), a tap on the free space bringing them up, and the
# way from the title to the fight with touches only.
def overlaps(a, b):
    return a[0] < b[0] + b[2] - 0.5 and b[0] < a[0] + a[2] - 0.5 and a[1] < b[1] + b[3] - 0.5 and b[1] < a[1] + a[3] - 0.5


def canvas_png(browser, name):
    data = base64.b64decode(browser.eval("document.getElementById('canvas').toDataURL('image/png')").split(',', 1)[1])
    with open(f'{tmp}/{name}.png', 'wb') as f:
        f.write(data)
    return png.decode(data)


def phone(browser, w, h):
    browser.call('Emulation.setDeviceMetricsOverride', width=w, height=h, deviceScaleFactor=3, mobile=True)
    browser.call('Emulation.setTouchEmulationEnabled', enabled=True, maxTouchPoints=4)
    start(browser)
    pic = box(browser, '#canvas')
    k = min(w / 640, h / 480)
    check(f'{w}x{h}: the picture is not the largest that fits:', pic and abs(pic[2] - 640 * k) < 1.5 and
          abs(pic[3] - 480 * k) < 1.5, pic)
    check(f'{w}x{h}: the picture leaves the screen:', pic and pic[0] >= 0 and pic[1] >= 0 and
          pic[0] + pic[2] <= w + 0.5 and pic[1] + pic[3] <= h + 0.5, pic)
    # A tap on the free space (below the picture, or on the bar beside it) brings up the controls.
    tap = (w / 2, h - 20) if h > w else (20, h / 2)
    upright = h > w
    touch(browser, *tap)
    check(f'{w}x{h}: a tap beside the picture did not bring up the touch controls',
          browser.wait('Module.touchOverlay', 10))
    later(browser, 5)
    pic = box(browser, '#canvas')
    check(f'{w}x{h}: with the controls the picture leaves the screen:', pic[0] >= 0 and pic[1] >= 0 and
          pic[0] + pic[2] <= w + 0.5 and pic[1] + pic[3] <= h + 0.5, pic)
    for sel in ('#pad', '#btns', '#tools'):
        b = box(browser, sel)
        check(f'{w}x{h}: {sel} is not shown', b is not None or sel == '#tools')
        check(f'{w}x{h}: {sel} covers the picture:', b is None or not overlaps(b, pic), (b, pic))
    # Nor does the game draw its own controls into the picture: no cyan over the confirm corner.
    fw, fh, rows = canvas_png(browser, f'phone{w}-overlay')
    sx, sy = fw / 640, fh / 480
    tinted = [(x, y) for x in range(565, 640, 10) for y in range(425, 460, 10)
              if (lambda p: p[1] > p[0] + 40 and p[2] > p[0] + 40)(
                  rows[int(y * sy)][3 * int(x * sx):3 * int(x * sx) + 3])]
    check(f'{w}x{h}: the game still draws its controls over the picture at', not tinted, tinted[:3])

    def at(sel, i=None, where=(0.5, 0.5)):
        b = box(browser, sel if i is None else f'{sel} > div:nth-child({i})')
        return b[0] + b[2] * where[0], b[1] + b[3] * where[1]
    pad_box = box(browser, '#pad > div:nth-child(1)')
    pad_c = (pad_box[0] + pad_box[2] / 2, pad_box[1] + pad_box[3] / 2)
    finger = {'confirm': at('#btns', 3), 'cancel': at('#btns', 2),
              'right': (pad_c[0] + pad_box[2] * 0.4, pad_c[1]), 'up': (pad_c[0], pad_c[1] - pad_box[2] * 0.4)}
    # The title's confirm, Begin Game, a name of two letters (the first, then one to the right
    # and up), its confirmation, then confirm until the boss has met the player.
    if not upright:
        check(f'{w}x{h}: the console is not silent:', not browser.complaints, browser.complaints)
        return  # the way to the fight is played once, upright
    for name, wait in (('confirm', 70), ('confirm', 10), ('confirm', 10), ('right', 10), ('confirm', 10),
                       ('up', 10), ('right', 10), ('right', 10), ('confirm', 10), ('right', 10),
                       ('confirm', 10)):
        touch(browser, *finger[name])
        later(browser, wait)
    for _ in range(2000):
        if browser.eval('Module.room') == 'room_battle':
            break
        touch(browser, *finger['confirm'], frames=2)
        later(browser, 6)
    check(f'{w}x{h}: touches only did not reach the fight: room', browser.eval('Module.room') == 'room_battle',
          f'{browser.eval("Module.room")} at frame {browser.eval("Module.frame")}')
    later(browser, 100)
    canvas_png(browser, f'phone{w}-fight')
    browser.call('Page.captureScreenshot', format='png')
    shot = browser.call('Page.captureScreenshot', format='png')
    with open(f'{tmp}/phone{w}-page.png', 'wb') as f:
        f.write(base64.b64decode(shot['data']))
    check(f'{w}x{h}: the console is not silent:', not browser.complaints, browser.complaints)


# ---- Scaling: the settings row (the fifth here: the page has no window size) lays the picture
# out in the page and in full screen: Sharp at whole multiples, Fill and Smooth at the largest fit,
# Smooth filtered; a reload keeps it.
def scaling(browser):
    browser.call('Emulation.setDeviceMetricsOverride', width=1000, height=800, deviceScaleFactor=1, mobile=False)
    sharp, fill = [180, 160, 640, 480], [0, 25, 1000, 750]

    def shown(what, want, smooth=False):
        later(browser, 3)
        pic = [round(v) for v in box(browser, '#canvas')]
        check(f'{what}: the picture is at', pic == want, f'{pic}, expected {want}')
        filtered = browser.eval("getComputedStyle(document.getElementById('canvas')).imageRendering") == 'auto'
        check(f'{what}: the picture is {"not " if smooth else ""}filtered', filtered == smooth)

    start(browser)
    shown('Sharp by default', sharp)
    press(browser, 'z')
    browser.wait("Module.room == 'room_menu'", 30)
    later(browser, 10)
    press(browser, 'Down')
    press(browser, 'z')
    browser.wait("Module.room == 'room_settings'", 30)
    for _ in range(4):
        press(browser, 'Down')
    for name, want, smooth in (('Fill', fill, False), ('Smooth', fill, True), ('Sharp', sharp, False)):
        press(browser, 'Right')
        shown(name, want, smooth)
    press(browser, 'F4')
    check('F4 did not open full screen', browser.wait('!!document.fullscreenElement', 10))
    shown('Sharp in full screen', sharp)
    press(browser, 'Right')
    shown('Fill in full screen', fill)
    press(browser, 'F4')
    browser.wait('!document.fullscreenElement && !bwSaving()', 10)
    start(browser)
    shown('Fill after a reload', fill)
    check('the console is not silent:', not browser.complaints, browser.complaints)


# ---- A first start: the notice about flashing lights stands over the title's foot until a press,
# which puts it away for good (a reload goes without it).
def notice(browser):
    def framed(name):  # white pixels along the top of the notice's frame
        fw, fh, rows = canvas_png(browser, name)
        sx, sy = fw / 640, fh / 480
        row = rows[int(408 * sy)]
        return sum(1 for x in range(30, 610, 4) if min(row[3 * int(x * sx):3 * int(x * sx) + 3]) > 200)

    start(browser)
    later(browser, 10)
    n = framed('notice-first')
    check('a first start shows no notice about flashing lights:', n > 100, n)
    press(browser, 'Down')
    later(browser, 5)
    n = framed('notice-gone')
    check('a key left the notice up:', n == 0, n)
    browser.wait('!bwSaving()', 30)
    start(browser)
    later(browser, 10)
    n = framed('notice-reload')
    check('the notice came back after a reload:', n == 0, n)
    check('the console is not silent:', not browser.complaints, browser.complaints)


def part(profile, body, *args):
    """One part in its own browser (its own storage); a broken page fails the part, the others run on."""
    browser = Browser(f'{tmp}/{profile}')
    try:
        body(browser, *args)
    except Exception as e:
        failures.append(f'{profile}: stopped: {e}')
    finally:
        browser.close()


# The parts run side by side.
parts = [threading.Thread(target=part, args=a) for a in
         (('sound', sound), ('save', saves), ('page', page), ('phone390', phone, 390, 844),
          ('phone844', phone, 844, 390), ('scaling', scaling), ('notice', notice))]
for t in parts:
    t.start()
for t in parts:
    t.join()
server.shutdown()
print(f'the page frames are in {tmp}')
for f in failures:
    print('FAIL:', f)
sys.exit(1 if failures else 0)
