#!/usr/bin/env python3
"""The game's window on a virtual X display (Xvfb), driven by real key events (xdotool), its pixels
   read back from the X server (xwd). On the settings screen each scaling is chosen with the arrow
   key, then fullscreen is turned on and off again by F4, F11 and Alt+Enter in turn: fullscreen must
   cover the display with the whole picture (Sharp: the largest whole multiple, pixel for pixel;
   Fill: the largest fit, nearest; Smooth: the largest fit, filtered) and the window must come back
   at 640x480 with the picture it had.
   x11_window.py GAME_BINARY WORK_FOLDER none|openbox"""
import os
import struct
import subprocess
import sys
import threading
import time

game, work, wm = sys.argv[1], sys.argv[2], sys.argv[3]
SCREEN_W, SCREEN_H = 1366, 768
procs = []


def fail(why):
    print(f'FAIL ({wm}): {why}')
    for p in reversed(procs):
        p.kill()
    sys.exit(1)


def until(what, probe, timeout=15):
    """Polls `probe` until it answers something true; fails with `what` (a text, or a function
    that gives it then) after `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while True:
        got = probe()
        if got:
            return got
        if time.monotonic() > deadline:
            fail(what() if callable(what) else what)
        time.sleep(0.1)


def x(*args):
    return subprocess.run(args, capture_output=True, text=True, env=env).stdout


# The display: Xvfb picks a free number itself and tells it, so parallel runs never meet.
r, w = os.pipe()
procs.append(subprocess.Popen(['Xvfb', '-displayfd', str(w), '-screen', '0', f'{SCREEN_W}x{SCREEN_H}x24',
                               '-nolisten', 'tcp'], pass_fds=(w,), stderr=subprocess.DEVNULL))
os.close(w)
number = b''
while not number.endswith(b'\n'):
    chunk = os.read(r, 16)
    if not chunk:
        fail('Xvfb did not start')
    number += chunk
env = dict(os.environ, DISPLAY=':' + number.decode().strip(), SDL_AUDIODRIVER='dummy')
env.pop('SDL_VIDEODRIVER', None)
if wm == 'openbox':
    procs.append(subprocess.Popen(['openbox'], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
    until('openbox did not take the display', lambda: 'window id' in x('xprop', '-root', '_NET_SUPPORTING_WM_CHECK'))


def capture(target):
    """The pixels of a window (or of the whole display: 'root') as rows of RGB bytes."""
    data = subprocess.run(['xwd', '-silent'] + (['-root'] if target == 'root' else ['-id', target]),
                          capture_output=True, env=env).stdout
    if len(data) < 100:
        return None
    f = struct.unpack('>25I', data[:100])
    size, width, height, order, bpp, stride, ncolors = f[0], f[4], f[5], f[7], f[11], f[12], f[19]
    if bpp != 32:
        fail(f'the display gives {bpp} bits a pixel, not 32')
    px = data[size + 12 * ncolors:]
    rows = []
    for y in range(height):
        line = px[y * stride:y * stride + 4 * width]
        if order == 1:  # most significant byte first: 0RGB
            line = bytes(b for i in range(0, len(line), 4) for b in line[i:i + 4][::-1])
        out = bytearray(3 * width)
        out[0::3], out[1::3], out[2::3] = line[2::4], line[1::4], line[0::4]  # BGR0 in memory
        rows.append(bytes(out))
    return width, height, rows


def geometry(wid):
    for line in x('xdotool', 'getwindowgeometry', wid).splitlines():
        if 'Geometry:' in line:
            return line.split()[-1]
    return ''


def key(name):
    x('xdotool', 'keydown', name)
    time.sleep(0.1)
    x('xdotool', 'keyup', name)
    time.sleep(0.3)


def settings_file():
    try:
        with open(os.path.join(work, 'game_settings.txt')) as f:
            return f.read()
    except OSError:
        return ''


# ---- what fullscreen must show

def black(rows, x0, y0, x1, y1):
    """Everything of the display outside the rectangle [x0, x1) x [y0, y1) is black."""
    zero = bytes(3 * SCREEN_W)
    for y in range(SCREEN_H):
        row = rows[y]
        if not (y0 <= y < y1):
            if row != zero:
                return f'ink at row {y}, outside the picture'
        elif any(row[:3 * x0]) or any(row[3 * x1:]):
            return f'ink beside the picture on row {y}'
    return ''


def sharp(full, window):
    # The largest whole multiple (here 1, the display being 768 high), centred, pixel for pixel.
    k = min(SCREEN_W // 640, SCREEN_H // 480)
    ox, oy = (SCREEN_W - 640 * k) // 2, (SCREEN_H - 480 * k) // 2
    rows = full[2]
    for y in range(480 * k):
        want = bytes(b for i in range(640) for b in window[2][y // k][3 * i:3 * i + 3] * k)
        if rows[oy + y][3 * ox:3 * (ox + 640 * k)] != want:
            return f'row {y} of the picture is not the window\'s at {k}x'
    return black(rows, ox, oy, ox + 640 * k, oy + 480 * k)


def largest_fit():
    k = min(SCREEN_W / 640, SCREEN_H / 480)
    w, h = round(640 * k), round(480 * k)
    return k, (SCREEN_W - w) // 2, (SCREEN_H - h) // 2, w, h


def fill(full, window):
    # Nearest sampling: the display pixel nearest each picture pixel's middle holds that pixel.
    k, ox, oy, w, h = largest_fit()
    rows = full[2]
    for j in range(480):
        y = oy + int((j + 0.5) * k)
        for i in range(640):
            xx = ox + int((i + 0.5) * k)
            if rows[y][3 * xx:3 * xx + 3] != window[2][j][3 * i:3 * i + 3]:
                return f'picture pixel ({i}, {j}) is not at ({xx}, {y}) of the display'
    return black(rows, ox, oy, ox + w, oy + h)


def smooth(full, window):
    # Filtered: the same place and size as Fill, with colours of its own where pixels meet.
    k, ox, oy, w, h = largest_fit()
    rows = full[2]
    own = set(window[2][j][3 * i:3 * i + 3] for j in range(480) for i in range(640))
    blended = sum(rows[y][3 * xx:3 * xx + 3] not in own for y in range(oy, oy + h, 2) for xx in range(ox, ox + w, 2))
    if blended < 200:
        return f'only {blended} pixels of blended colour: the picture is not filtered'
    near = 0
    for j in range(0, 480, 2):
        y = oy + int((j + 0.5) * k)
        for i in range(0, 640, 2):
            xx = ox + int((i + 0.5) * k)
            near += max(abs(a - b) for a, b in zip(rows[y][3 * xx:3 * xx + 3], window[2][j][3 * i:3 * i + 3])) < 96
    if near < 0.9 * 240 * 320:
        return f'only {near} of {240 * 320} picture pixels are near their place in the display'
    return black(rows, ox, oy, ox + w, oy + h)


# ---- the run

os.makedirs(work, exist_ok=True)
with open(os.path.join(work, 'game_settings.txt'), 'w') as f:
    f.write('scale = 1\n')
# Straight to the settings screen; a console line two frames later tells that it is there.
with open(os.path.join(work, 'console.txt'), 'w') as f:
    f.write('@2 room_goto "room_settings"\n@4 echo "on the settings screen"\n')
procs.append(subprocess.Popen([game, '--workdir', work, '--console', os.path.join(work, 'console.txt')], env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True))
said = []
threading.Thread(target=lambda: [said.append(line) for line in procs[-1].stdout], daemon=True).start()
wid = until('the game opened no window', lambda: x('xdotool', 'search', '--name', '^Bramblewick$').split()[:1])[0]
x('xdotool', 'mousemove', '0', '0')  # the pointer out of the way: the rows follow only the keys
until('the window never took the keyboard', lambda: subprocess.run(
    ['xdotool', 'windowactivate' if wm == 'openbox' else 'windowfocus', '--sync', wid], env=env).returncode == 0)
until('the window is not 640x480', lambda: geometry(wid) == '640x480')

until('the settings screen was not reached', lambda: 'on the settings screen\n' in said)
for _ in range(5):  # down to Scaling
    key('Down')

names = ['Sharp', 'Fill', 'Smooth']
checks = [sharp, fill, smooth]
turns = [('F4', 'F11'), ('F11', 'alt+Return'), ('alt+Return', 'F4')]
for mode in range(3):
    if mode:
        key('Right')
        until(lambda: f'Right on the Scaling row did not choose {names[mode]}: the file says {settings_file()!r}',
              lambda: f'scaling = {mode}\n' in settings_file())
    # The window's picture once it stands still (the value just changed is drawn anew).
    shots = []
    until('the window\'s picture does not stand still', lambda: shots.append(capture(wid)) or
          (len(shots) > 2 and shots[-1] is not None and shots[-1] == shots[-2] == shots[-3]))
    window = shots[-1]
    if window[:2] != (640, 480):
        fail(f'the window is {window[0]}x{window[1]}')
    on, off = turns[mode]
    key(on)
    until(lambda: f'{on} did not make the window cover the display ({names[mode]}): it is {geometry(wid)}',
          lambda: geometry(wid) == f'{SCREEN_W}x{SCREEN_H}')
    why = []
    until(lambda: f'{names[mode]} fullscreen after {on}: {why[-1] if why else "no picture"}',
          lambda: (lambda full: full is not None and not why.append(checks[mode](full, window)) and not why[-1])(
              capture('root')))
    key(off)
    until(lambda: f'{off} did not bring the 640x480 window back ({names[mode]}): it is {geometry(wid)}',
          lambda: geometry(wid) == '640x480')
    until(f'after {off} the window does not show its picture as before ({names[mode]})',
          lambda: capture(wid) == window)
for p in reversed(procs):
    p.kill()
print(f'x11 window ok ({wm})')
