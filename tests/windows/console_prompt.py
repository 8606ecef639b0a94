#!/usr/bin/env python3
"""Types lines at cmd.exe's interactive prompt under Wine, as a user at a console does.

Usage: console_prompt.py FOLDER < LINES

Starts `wine cmd` in a terminal of its own, in the Windows folder FOLDER, and types each
line of standard input once the prompt is back, then `exit`. Prints what the console
showed, without the terminal's escape sequences. A prompt that does not come back within
a minute fails.
"""
import os
import pty
import re
import select
import sys
import time
import tty

ESCAPES = re.compile(rb"\x1b\[[?0-9;]*[A-Za-z]|\x1b\][^\x07]*\x07")
PROMPT = re.compile(rb"[A-Za-z]:\\[^\r\n>]*>\Z")


def main():
    folder = sys.argv[1]
    lines = [line.rstrip("\r\n") for line in sys.stdin]
    pid, fd = pty.fork()
    if pid == 0:
        # Raw, as a terminal program keeps it: Enter reaches the console as a carriage
        # return, and the terminal itself echoes nothing.
        tty.setraw(0)
        os.execvp("wine", ["wine", "cmd", "/k", "cd /d " + folder])
    shown = b""

    def until_prompt():
        nonlocal shown
        deadline = time.monotonic() + 60
        while True:
            text = ESCAPES.sub(b"", shown).replace(b"\r", b"")
            if PROMPT.search(text.rstrip(b" ")):
                return
            left = deadline - time.monotonic()
            if left <= 0:
                sys.stdout.write(text.decode("utf-8", "replace"))
                sys.exit("console_prompt: no prompt within a minute")
            ready, _, _ = select.select([fd], [], [], left)
            if ready:
                try:
                    shown += os.read(fd, 4096)
                except OSError:
                    sys.exit("console_prompt: the console ended")

    for line in lines + ["exit"]:
        until_prompt()
        os.write(fd, line.encode("utf-8") + b"\r")
        # The echo of the line itself, so that the prompt before it counts no more.
        shown += b"\n"
    while True:
        try:
            chunk = os.read(fd, 4096)
        except OSError:
            break
        if not chunk:
            break
        shown += chunk
    os.waitpid(pid, 0)
    sys.stdout.write(ESCAPES.sub(b"", shown).replace(b"\r", b"").decode("utf-8", "replace"))


if __name__ == "__main__":
    main()
