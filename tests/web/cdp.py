"""A headless Chromium driven over the DevTools protocol, with only the standard library."""
import base64
import json
import os
import re
import socket
import subprocess
import tempfile
import threading
import time
import urllib.request


class _Socket:
    """The client side of a WebSocket: text frames, masked as clients must."""

    def __init__(self, url):
        m = re.match(r'ws://([^:/]+):(\d+)(/.*)', url)
        self.sock = socket.create_connection((m.group(1), int(m.group(2))), timeout=120)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((f'GET {m.group(3)} HTTP/1.1\r\nHost: {m.group(1)}:{m.group(2)}\r\n'
                           f'Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: {key}\r\n'
                           'Sec-WebSocket-Version: 13\r\n\r\n').encode())
        head = b''
        while b'\r\n\r\n' not in head:
            chunk = self.sock.recv(1)
            if not chunk:
                raise ConnectionError('DevTools closed the connection')
            head += chunk
        if b' 101 ' not in head.split(b'\r\n')[0]:
            raise ConnectionError(head.decode(errors='replace'))

    def _exact(self, n):
        out = b''
        while len(out) < n:
            chunk = self.sock.recv(n - len(out))
            if not chunk:
                raise ConnectionError('DevTools closed the connection')
            out += chunk
        return out

    def send(self, text):
        data = text.encode()
        head = bytes([0x81])
        n = len(data)
        head += bytes([0x80 | n]) if n < 126 else bytes([0x80 | 126]) + n.to_bytes(2, 'big') if n < 65536 \
            else bytes([0x80 | 127]) + n.to_bytes(8, 'big')
        mask = os.urandom(4)
        self.sock.sendall(head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(data)))

    def recv(self):
        message = b''
        while True:
            b0, b1 = self._exact(2)
            n = b1 & 0x7F
            if n == 126:
                n = int.from_bytes(self._exact(2), 'big')
            elif n == 127:
                n = int.from_bytes(self._exact(8), 'big')
            payload = self._exact(n)
            if b0 & 0x0F == 8:
                raise ConnectionError('DevTools closed the connection')
            if b0 & 0x0F in (0, 1, 2):
                message += payload
                if b0 & 0x80:
                    return message.decode()


class Browser:
    def __init__(self, profile=None, wrap=()):
        """`wrap` goes before the command (e.g. taskset -c 4-6: the browser's processes on those CPUs)."""
        self.profile = profile or tempfile.mkdtemp(prefix='bw-chromium-')
        args = ['chromium', '--headless', '--disable-gpu', '--no-first-run', '--no-default-browser-check',
                '--remote-debugging-port=0', '--disable-background-networking', '--disable-component-update',
                '--disable-sync',
                f'--user-data-dir={self.profile}', 'about:blank']
        if os.geteuid() == 0:
            args.insert(1, '--no-sandbox')
        args = list(wrap) + args
        self.proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        port = None
        deadline = time.time() + 60
        while port is None and time.time() < deadline:
            line = self.proc.stderr.readline()
            if not line and self.proc.poll() is not None:
                break
            m = re.search(r'DevTools listening on ws://127\.0\.0\.1:(\d+)/', line)
            if m:
                port = int(m.group(1))
        if port is None:
            self.close()
            raise RuntimeError('chromium did not start its DevTools endpoint')
        # Keep reading its log, or a chatty browser fills the pipe and stalls.
        threading.Thread(target=lambda: [None for _ in self.proc.stderr], daemon=True).start()
        targets = json.load(urllib.request.urlopen(f'http://127.0.0.1:{port}/json/list'))
        page = next(t for t in targets if t['type'] == 'page')
        self.ws = _Socket(page['webSocketDebuggerUrl'])
        self.next_id = 0
        self.console = []
        # What the page said at the level of a warning or above: console calls, browser messages
        # (deprecations, refused audio) and uncaught exceptions.
        self.complaints = []
        self.call('Runtime.enable')
        self.call('Log.enable')
        self.call('Page.enable')
        # Room for the game at twice its size.
        self.call('Emulation.setDeviceMetricsOverride', width=1400, height=1100, deviceScaleFactor=1, mobile=False)

    def call(self, method, **params):
        self.next_id += 1
        my = self.next_id
        self.ws.send(json.dumps({'id': my, 'method': method, 'params': params}))
        while True:
            msg = json.loads(self.ws.recv())
            method_in = msg.get('method')
            if method_in == 'Runtime.consoleAPICalled':
                text = ' '.join(str(a.get('value', '')) for a in msg['params']['args'])
                self.console.append(text)
                if msg['params']['type'] in ('warning', 'error', 'assert'):
                    self.complaints.append(f"console.{msg['params']['type']}: {text}")
            elif method_in == 'Log.entryAdded' and msg['params']['entry']['level'] in ('warning', 'error'):
                e = msg['params']['entry']
                self.complaints.append(f"{e['level']}: {e.get('text', '')} {e.get('url', '')}")
            elif method_in == 'Runtime.exceptionThrown':
                d = msg['params']['exceptionDetails']
                self.complaints.append(f"exception: {d.get('exception', {}).get('description', d.get('text'))}")
            if msg.get('id') == my:
                if 'error' in msg:
                    raise RuntimeError(f'{method}: {msg["error"]}')
                return msg['result']

    def eval(self, expr):
        r = self.call('Runtime.evaluate', expression=expr, returnByValue=True, awaitPromise=True)
        if 'exceptionDetails' in r:
            raise RuntimeError(f'{expr}: {r["exceptionDetails"]}')
        return r['result'].get('value')

    def goto(self, url):
        self.call('Page.navigate', url=url)

    def wait(self, expr, timeout):
        """Polls until `expr` is truthy; returns its value, or None after `timeout` seconds."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            v = self.eval(expr)
            if v:
                return v
            time.sleep(0.1)
        return None

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
