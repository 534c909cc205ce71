"""A replay recorded in the browser plays on the desktop frame for frame: a practice run of the
   last phase (where random cannons once drew their numbers in the compiler's order) made in the
   page is the desktop's own replay for the same keys, every header line and state checksum, and
   every recorded input (the frame rate each frame was measured at is the page's own), and the
   desktop plays it back to its end with exit 0."""
import base64
import os
import subprocess
import urllib.parse

# Title, Practice, the last phase (right column, fifth row); developer mode (B) so the soul lasts,
# then J twenty times, so that the page runs the phase at four times its pace.
KEYS = (['10 press Z', '80 press DOWN', '90 press DOWN', '100 press Z', '110 press RIGHT'] +
        [f'{f} press DOWN' for f in (120, 130, 140, 150)] + ['160 press Z', '200 press B'] +
        [f'{f} press J' for f in range(300, 396, 5)])
FRAMES = 5700  # the phase ends, and its replay is written, at about frame 5580


def page_replay(browser, port):
    q = {'frames': FRAMES, 'input': ';'.join(KEYS)}
    browser.goto(f'http://127.0.0.1:{port}/index.html?' + urllib.parse.urlencode(q))
    got = browser.wait("(document.getElementById('done') || document.getElementById('error') || {}).textContent", 300)
    if got != str(FRAMES):
        raise AssertionError(f'the page did not finish: {got!r}; console: {browser.console[-5:]}')
    names = browser.eval("FS.readdir('/save/replays').filter(n => n.includes('_last_'))")
    if len(names or []) != 1:
        raise AssertionError(f'the page kept these last-phase replays: {names}')
    return names[0], browser.eval(f"FS.readFile('/save/replays/{names[0]}', {{encoding: 'utf8'}})")


def comparable(text):
    """The replay's lines without its checksum, its demo as the inputs of each frame."""
    out = []
    for line in text.split('\n'):
        if line.startswith('crc '):
            continue
        if line.startswith('demo '):
            d = base64.b64decode(line[5:])
            n = d[4]
            head, records = d[:9 + n], d[9 + n:]
            inputs = b''.join(records[k + 1:k + 1 + n] for k in range(0, len(records), 1 + n))
            line = 'demo ' + head.hex() + ' ' + inputs.hex()
        out.append(line)
    return out


def check(browser, port, native, tmp, failures):
    name, page = page_replay(browser, port)
    work = os.path.join(tmp, 'replay-desktop')
    with open(os.path.join(tmp, 'last.txt'), 'w') as f:
        f.write('\n'.join(KEYS) + '\n')
    subprocess.run([native, '--headless', '--frames', str(FRAMES), '--workdir', work, '--input',
                    os.path.join(tmp, 'last.txt')], check=True, stdout=subprocess.DEVNULL)
    kept = [n for n in os.listdir(os.path.join(work, 'replays')) if '_last_' in n]
    with open(os.path.join(work, 'replays', kept[0])) as f:
        desktop = f.read()
    ours, theirs = comparable(page), comparable(desktop)
    if ours != theirs:
        lines = [(a, b) for a, b in zip(ours, theirs) if a != b]
        failures.append(f'the page\'s replay {name} differs from the desktop\'s: first {lines[:1]!r}'[:400])
    path = os.path.join(tmp, name)
    with open(path, 'w') as f:
        f.write(page)
    played = subprocess.run([native, '--headless', '--workdir', os.path.join(tmp, 'replay-play'), '--replay', path],
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if played.returncode != 0:
        failures.append(f'the page\'s replay on the desktop: exit {played.returncode}: {played.stderr.strip()}')
