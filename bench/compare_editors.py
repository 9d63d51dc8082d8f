#!/usr/bin/env python3
"""Side by side: zu, vim and nano doing the same work on an 80x25 pseudo-terminal.

Each piece of work is run by every editor in turn, run after run (so a busy
moment of the machine falls on all of them alike), and the medians are
printed as a Markdown table with the ratios to vim:

  wall   time the editor took: from its start until its first screen is
         complete, plus from the first key of the work until it has exited;
         for the works sent one key at a time, the sum over the keys of the
         time from sending a key to the last byte of the screen it caused
  bytes  everything the editor wrote to the terminal, start to exit
  RSS    peak resident set size of the editor's process (GNU time's %M)

zu is the Release build in build-release/ (configured and built here when
missing), vim runs as "vim -u NONE", nano as "nano -I" (no rc files either);
nano and GNU time are installed with apt-get when they are missing.

    bench/compare_editors.py [--runs 5] [--only down,typing] [--zu path]
"""

import argparse
import fcntl
import os
import pty
import select
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

ROWS, COLUMNS = 25, 80
FILE_LINES = 60000
TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

DOWN = b"\x1bOB"  # the cursor keys in keypad-transmit mode, which all three set
PAGE_DOWN = b"\x1b[6~"
MISSING_WORD = b"zqxjkv_nowhere"


# The files -----------------------------------------------------------------

def c_function(number):
    """Sixteen lines of ordinary C, 47 bytes a line on average."""
    return [
        f"/* checksum_{number}: the running checksum of block {number}, folded into 32 bits. */",
        f"static unsigned long checksum_{number}(const unsigned char *data, size_t length,",
        "                                    unsigned long seed)",
        "{",
        "    unsigned long sum = seed ^ 0x5bd1e995UL; /* start from the seed, mixed once */",
        "    size_t index; /* the byte being added, from the first one to length - 1 */",
        "",
        "    for (index = 0; index < length; ++index) {",
        "        sum = (sum << 5) + sum + (unsigned long)data[index]; /* sum * 33 + byte */",
        "        if (sum & 0x80000000UL)",
        f"            sum ^= 0x{number % 65536:04x}UL; /* keep it within 31 bits */",
        "    }",
        "    if (length == 0 || data == NULL) /* nothing to add up: the seed stands for it */",
        f"        return seed + {number}UL;",
        "    return sum; /* the caller folds it into its own running total */",
        "}",
    ]


def plain_file(lines):
    text, number = ["#include <stddef.h>", ""], 0
    while len(text) < lines:
        text += c_function(number)
        number += 1
    return "\n".join(text[:lines]) + "\n"


def folded_file(lines):
    """The same code with every function in a closed fold and every ten
    functions in an open fold around them, as the editor writes folds."""
    text, number = ["#include <stddef.h>", ""], 0
    while len(text) < lines - 40:
        text.append(f"/*...Sgroup {number // 10}:0:*/")
        for _ in range(10):
            text.append(f"/*...schecksum {number}:4:*/")
            text += c_function(number)
            text.append("/*...e*/")
            number += 1
        text.append("/*...e*/")
        text.append("")
    return "\n".join(text) + "\n"


# Driving an editor ----------------------------------------------------------

class run_result:
    def __init__(self):
        self.wall = 0.0
        self.bytes = 0
        self.rss_kb = 0


class session:
    """An editor on a pseudo-terminal of ROWS x COLUMNS."""

    def __init__(self, argv, directory, environment):
        self.output_bytes = 0
        self.started = time.perf_counter()
        pid, master = pty.fork()
        if pid == 0:
            try:
                fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
                os.chdir(directory)
                os.execvpe(argv[0], argv, environment)
            finally:
                os._exit(127)
        self.pid, self.master = pid, master
        # Never block on a full terminal: the editor may be blocked writing to us.
        fcntl.fcntl(master, fcntl.F_SETFL, fcntl.fcntl(master, fcntl.F_GETFL) | os.O_NONBLOCK)
        self.status, self.ended = None, None

    def read_for(self, timeout):
        """Reads what is there within the timeout; the time of the last byte, or None."""
        last = None
        ready, _, _ = select.select([self.master], [], [], timeout)
        while ready:
            try:
                chunk = os.read(self.master, 65536)
            except BlockingIOError:
                break
            except OSError:
                chunk = b""
            if not chunk:
                self.reap()
                return last
            self.output_bytes += len(chunk)
            last = time.perf_counter()
            ready, _, _ = select.select([self.master], [], [], 0)
        return last

    def settle(self, quiet, limit=30.0):
        """Waits for output, then until none has come for `quiet` seconds.
        Returns the time of the last byte."""
        deadline = time.perf_counter() + limit
        last = None
        while last is None and time.perf_counter() < deadline and self.status is None:
            last = self.read_for(0.05)
        while self.status is None and time.perf_counter() < deadline:
            more = self.read_for(quiet)
            if more is None:
                break
            last = more
        return last

    def send(self, data):
        """Writes all of it, reading the editor's output meanwhile so that
        neither side blocks."""
        view = memoryview(data)
        while view and self.status is None:
            _, writable, _ = select.select([], [self.master], [], 0.01)
            if writable:
                try:
                    view = view[os.write(self.master, view[:4096]):]
                except BlockingIOError:
                    pass
                except OSError:
                    break
            self.read_for(0)

    def wait_exit(self, limit=120.0):
        deadline = time.perf_counter() + limit
        while self.status is None and time.perf_counter() < deadline:
            self.read_for(0.05)
        if self.status is None:
            os.kill(self.pid, 9)
            self.reap()
            raise RuntimeError("the editor did not exit")
        return self.ended

    def reap(self):
        if self.status is not None:
            return
        _, self.status = os.waitpid(self.pid, 0)
        self.ended = time.perf_counter()
        os.close(self.master)


class editor:
    def __init__(self, name, argv, environment, goto_line, quit_keys, search_keys,
                 insert_start=b""):
        self.name, self.argv, self.environment = name, argv, environment
        self.goto_line, self.quit_keys, self.search_keys = goto_line, quit_keys, search_keys
        self.insert_start = insert_start


def make_editors(zu_path, scratch):
    base = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TERM": "xterm-256color",
            "LANG": "C.UTF-8", "HOME": scratch}
    zu_env = dict(base, XDG_CONFIG_HOME=os.path.join(scratch, "no-config"))
    return [
        editor("zu", [zu_path], zu_env,
               goto_line=lambda n: b"\x07" + str(n).encode() + b"\r",
               quit_keys=b"\x18\x01\r",  # other_abort, "yes" preselected
               search_keys=b"\x06" + MISSING_WORD + b"\r"),
        editor("vim", ["vim", "-u", "NONE"], base,
               goto_line=lambda n: b":" + str(n).encode() + b"\r",
               quit_keys=b"\x1b:q!\r",  # Esc also ends the insert mode of typing
               search_keys=b"/" + MISSING_WORD + b"\r",
               insert_start=b"i"),
        editor("nano", ["nano", "-I"], base,
               goto_line=lambda n: b"\x1f" + str(n).encode() + b"\r",
               quit_keys=b"\x18n",  # "n": do not save, when asked
               search_keys=b"\x17" + MISSING_WORD + b"\r"),
    ]


def typed_text(characters):
    line = b"the quick brown fox jumps over the dog"  # 38 characters and Enter
    text = b""
    while len(text) < characters:
        text += line + b"\r"
    return text[:characters]


# The works: (name, file, keys before the work, the work's keys, one at a time?)
def works(e):
    middle = FILE_LINES // 2
    typing = e.goto_line(middle) + e.insert_start
    return [
        ("open and quit", "plain.c", b"", b"", False),
        ("open and quit, folded", "folded.c", b"", b"", False),
        ("3,000 Downs at once", "plain.c", b"", DOWN * 3000, False),
        ("3,000 Downs one at a time", "plain.c", b"", DOWN * 3000, True),
        ("PgDn to the end (3,063 keys)", "plain.c", b"", PAGE_DOWN * 3063, False),
        ("search that finds nothing", "plain.c", b"", e.search_keys, False),
        ("2,000 characters typed at once", "plain.c", typing, typed_text(2000), False),
        ("2,000 characters typed one at a time", "plain.c", typing, typed_text(2000), True),
    ]


def key_units(keys):
    """Splits a run of keys into single keys (escape sequences kept whole)."""
    units, i = [], 0
    while i < len(keys):
        if keys[i:i + 2] in (b"\x1bO", b"\x1b["):
            end = i + 2
            while end < len(keys) and not (0x40 <= keys[end] <= 0x7E):
                end += 1
            units.append(keys[i:end + 1])
            i = end + 1
        else:
            units.append(keys[i:i + 1])
            i += 1
    return units


def run_once(e, directory, file_name, before, keys, one_at_a_time):
    rss_file = os.path.join(directory, "peak-rss")
    measured = ["/usr/bin/time", "-f", "%M", "-o", rss_file] + e.argv + [file_name]
    s = session(measured, directory, e.environment)
    opened = s.settle(0.3)
    if opened is None:
        raise RuntimeError(f"{e.name} showed nothing")
    wall = opened - s.started
    if before:
        s.send(before)
        s.settle(0.3)
    if one_at_a_time:
        for unit in key_units(keys):
            sent = time.perf_counter()
            s.send(unit)
            last = s.settle(0.003, limit=2.0)
            if last is not None:
                wall += last - sent
    elif keys:
        # Sent at once, the work ends with its last screen; only then the quit.
        sent = time.perf_counter()
        s.send(keys)
        last = s.settle(0.3, limit=20.0)
        if last is not None:
            wall += last - sent
    sent = time.perf_counter()
    s.send(e.quit_keys)
    wall += s.wait_exit() - sent
    result = run_result()
    result.wall, result.bytes = wall, s.output_bytes
    with open(rss_file) as peak:
        result.rss_kb = int(peak.read().split()[-1])
    return result


# Setting up -----------------------------------------------------------------

def ensure_packages():
    """nano, and GNU time for the peak RSS, from apt-get when missing."""
    missing = [package for package, program in (("nano", "nano"), ("time", "/usr/bin/time"))
               if not shutil.which(program)]
    if not missing:
        return
    print("installing " + " ".join(missing), file=sys.stderr)
    as_root = [] if os.geteuid() == 0 else ["sudo"]
    subprocess.run(as_root + ["apt-get", "install", "-y"] + missing, check=True,
                   env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))


def ensure_zu(path):
    if path:
        return os.path.abspath(path)
    build = os.path.join(TOP, "build-release")
    if not os.path.exists(os.path.join(build, "CMakeCache.txt")):
        subprocess.run(["cmake", "-S", TOP, "-B", build, "-DCMAKE_BUILD_TYPE=Release"],
                       check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "-j2", "--target", "zu"], check=True,
                   stdout=subprocess.DEVNULL)
    return os.path.join(build, "zu")


def ratio(value, reference):
    return f"{value / reference:.2f}" if reference else "-"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--only", default="", help="comma-separated words of the works to run")
    parser.add_argument("--zu", default="", help="the zu executable (default: build-release/zu)")
    parser.add_argument("--editors", default="zu,vim,nano")
    options = parser.parse_args()

    ensure_packages()
    zu_path = ensure_zu(options.zu)
    scratch = tempfile.mkdtemp(prefix="zu-compare-")
    os.makedirs(os.path.join(scratch, "no-config"))
    files = {"plain.c": plain_file(FILE_LINES), "folded.c": folded_file(FILE_LINES)}
    editors = [e for e in make_editors(zu_path, scratch) if e.name in options.editors.split(",")]
    wanted = [w for w in options.only.split(",") if w]

    results = {}  # (work, editor) -> [run_result]
    order = []
    for run in range(options.runs):
        for index in range(len(works(editors[0]))):
            for e in editors:
                name, file_name, before, keys, one_at_a_time = works(e)[index]
                if wanted and not any(w in name for w in wanted):
                    continue
                directory = os.path.join(scratch, f"{e.name}-{run}-{index}")
                os.makedirs(directory)
                with open(os.path.join(directory, file_name), "w") as out:
                    out.write(files[file_name])
                r = run_once(e, directory, file_name, before, keys, one_at_a_time)
                print(f"  {name}, {e.name}: {r.wall * 1000:.0f} ms, {r.bytes} bytes, "
                      f"{r.rss_kb} kB", file=sys.stderr)
                results.setdefault((name, e.name), []).append(r)
                if name not in order:
                    order.append(name)
                shutil.rmtree(directory)
        print(f"run {run + 1} of {options.runs} done", file=sys.stderr)
    shutil.rmtree(scratch)

    names = [e.name for e in editors]

    def medians(work, editor_name):
        runs = results[(work, editor_name)]
        return (statistics.median(r.wall for r in runs) * 1000,
                statistics.median(r.bytes for r in runs),
                statistics.median(r.rss_kb for r in runs) / 1024)

    print(f"Medians of {options.runs} interleaved runs, {ROWS}x{COLUMNS}, "
          f"a {FILE_LINES:,}-line C file, TERM=xterm-256color.\n")
    header = "| work | " + " | ".join(f"{n} wall ms" for n in names)
    header += " | " + " | ".join(f"{n} bytes" for n in names)
    header += " | " + " | ".join(f"{n} RSS MB" for n in names)
    if "vim" in names and "zu" in names:
        header += " | zu/vim wall | zu/vim bytes | zu/vim RSS"
    print(header + " |")
    print("|" + "---|" * (header.count("|")))
    for work in order:
        m = {n: medians(work, n) for n in names}
        cells = [f"{m[n][0]:.0f}" for n in names]
        cells += [f"{m[n][1]:,.0f}" for n in names]
        cells += [f"{m[n][2]:.1f}" for n in names]
        if "vim" in names and "zu" in names:
            cells += [ratio(m["zu"][k], m["vim"][k]) for k in range(3)]
        print(f"| {work} | " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main()
