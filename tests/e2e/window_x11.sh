#!/usr/bin/env bash
# The window on a virtual X display, through real key events: F4, F11 and Alt+Enter turn fullscreen
# on and off in each scaling of the settings row, without a window manager and under one, and
# fullscreen shows the whole picture at the scaling's size, never cropped (see lib/x11_window.py).
source "$(dirname "$0")/lib/common.sh"
for tool in Xvfb xdotool xwd xprop openbox; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (bash tools/bootstrap.sh test installs it)"
done
for wm in none openbox; do
  python3 "$(dirname "$0")/lib/x11_window.py" "$bin" "$tmp/$wm" "$wm" || fail "the window under X ($wm)"
done
echo "x11 window e2e ok"
