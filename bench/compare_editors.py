#!/usr/bin/env python3
"""Side by side: zu, vim, nano and kak doing the same work on pseudo-terminals
of 80x25, 250x70 and 400x120.

Each piece of work is run by every editor in turn, run after run (so a busy
moment of the machine falls on all of them alike), and the medians are
printed as Markdown tables with the ratios of zu to the others:

  CPU/key    CPU time of the editor's process (its scheduler run time) from
             the first key of the work until its last screen, per key
  bytes/key  what the editor wrote to the terminal in that time, per key
  wall       open and quit (of an empty file, the C file, the C file folded):
             from its exec until the last byte of its first screen has
             arrived, plus from the quitting key until it has exited (the
             harness's own start of the process and the 0.3 s of quiet that
             tells the screen is complete are not counted)
  RSS        peak resident set size of the editor's process (open and quit)

Keys sent "at once" go in one write; "one at a time" waits for the screen of
each key (until nothing has come for 3 ms) before the next.

zu is the Release build in build-release/ (configured and built here when
missing), vim runs as "vim -u NONE", nano as "nano -I", kak as "kak -n" (no rc
files); nano and kakoune are installed with apt-get when they are missing.

    bench/compare_editors.py [--runs 3] [--sizes 80x25,400x120] [--only down,typing]
                             [--editors zu,vim] [--zu path]

With --large the works are on big files instead (files of 1,000,000 and
10,000,000 lines and one of a single 100 MB line, at 80x25), with emacs -nw -Q
beside the others (emacs-nox, kakoune and GNU time from apt-get when missing);
each run's CPU time (user + system) and peak RSS come from GNU time, one run
each, the keys typed ahead of the editor's reading:

    bench/compare_editors.py --large [--large-lines 1000000] [--huge-line-mb 1024]
                             [--replace-lines 1000000] [--only search] [--scratch /big/disk]

Besides opening, going to a line and typing, the large works search for a word
and for a regular expression that are nowhere in the file, and replace a word
on every line of a file of --replace-lines lines and undo it (zu's replace-all
typed at the menu's COMMAND entry, vim's :%s///g and u). --only keeps the works
or files whose names hold one of its words.
"""

import argparse
import fcntl
import glob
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

SIZES = "80x25,250x70,400x120"
FILE_LINES = 60000
TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

DOWN = b"\x1bOB"  # the cursor keys in keypad-transmit mode, which all three set
PAGE_DOWN = b"\x1b[6~"
MISSING_WORD = b"zqxjkv_nowhere"
# A regular expression that matches nowhere in the large files, with a set and
# a repetition so that it is no plain string in disguise.
MISSING_EXPRESSION = b"[a-z]+_nowhere[0-9]*"
REPLACED_WORD, REPLACING_WORD = b"old_name", b"new_name"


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
        self.cpu = 0.0  # seconds, during the work
        self.bytes = 0  # during the work
        self.keys = 0
        self.rss_kb = 0


class session:
    """An editor on a pseudo-terminal of rows x columns."""

    def __init__(self, argv, directory, environment, rows, columns):
        self.output_bytes = 0
        program = shutil.which(argv[0], path=environment.get("PATH")) or argv[0]
        # The editor's time starts at its exec. A fork of this (large) Python
        # process would spend milliseconds inside that exec taking the copied
        # address space down, for every editor alike; posix_spawn starts the
        # child without a copy (vfork), so only the editor's own exec counts.
        # The child is a session leader whose first terminal opened, the
        # pseudo-terminal, becomes its controlling terminal.
        master, slave = pty.openpty()
        fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
        slave_name = os.ttyname(slave)
        os.close(slave)
        actions = [(os.POSIX_SPAWN_OPEN, 0, slave_name, os.O_RDWR, 0),
                   (os.POSIX_SPAWN_DUP2, 0, 1), (os.POSIX_SPAWN_DUP2, 0, 2)]
        here = os.getcwd()
        os.chdir(directory)  # posix_spawn has no directory of its own here
        try:
            self.started = time.perf_counter()
            pid = os.posix_spawn(program, argv, environment, file_actions=actions, setsid=True)
        finally:
            os.chdir(here)
        self.pid, self.master = pid, master
        # Never block on a full terminal: the editor may be blocked writing to us.
        fcntl.fcntl(master, fcntl.F_SETFL, fcntl.fcntl(master, fcntl.F_GETFL) | os.O_NONBLOCK)
        self.status, self.ended = None, None

    def peak_rss_kb(self):
        """The peak resident set of the editor's process so far (since its exec)."""
        try:
            with open(f"/proc/{self.pid}/status") as status:
                for line in status:
                    if line.startswith("VmHWM:"):
                        return int(line.split()[1])
        except OSError:
            pass
        return 0

    def cpu_seconds(self):
        """The scheduler's run time of the editor's process so far."""
        try:
            with open(f"/proc/{self.pid}/schedstat") as stat:
                return int(stat.read().split()[0]) / 1e9
        except OSError:
            return 0.0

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
                 insert_start=b"", insert_end=b""):
        self.name, self.argv, self.environment = name, argv, environment
        self.goto_line, self.quit_keys, self.search_keys = goto_line, quit_keys, search_keys
        # insert_end: sent on its own, not timed, before the quit after typing (an
        # Esc followed at once by the quitting keys would read as Alt keys)
        self.insert_start, self.insert_end = insert_start, insert_end


def make_editors(zu_path, scratch):
    base = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TERM": "xterm-256color",
            "LANG": "C.UTF-8", "HOME": scratch, "XDG_RUNTIME_DIR": scratch}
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
        editor("kak", ["kak", "-n"], base,
               goto_line=lambda n: str(n).encode() + b"g",
               quit_keys=b":q!\r",
               search_keys=b"/" + MISSING_WORD + b"\r",
               insert_start=b"i", insert_end=b"\x1b"),
    ]


def typed_text(characters):
    line = b"the quick brown fox jumps over the dog"  # 38 characters and Enter
    text = b""
    while len(text) < characters:
        text += line + b"\r"
    return text[:characters]


# The works: (name, file, keys before the work, the work's keys, one at a time?)
def works(e, rows):
    middle = FILE_LINES // 2
    typing = e.goto_line(middle) + e.insert_start
    pages = FILE_LINES // (rows - 5) + 3  # to the end of the file and a little past
    return [
        ("open and quit, empty file", "empty.c", b"", b"", False),
        ("open and quit", "plain.c", b"", b"", False),
        ("open and quit, folded", "folded.c", b"", b"", False),
        ("2,000 characters typed at once", "plain.c", typing, typed_text(2000), False),
        ("1,000 characters typed one at a time", "plain.c", typing, typed_text(1000), True),
        ("3,000 Downs at once", "plain.c", b"", DOWN * 3000, False),
        ("1,000 Downs one at a time", "plain.c", b"", DOWN * 1000, True),
        (f"PgDn to the end at once ({pages:,} keys)", "plain.c", b"", PAGE_DOWN * pages, False),
        ("300 PgDn one at a time", "plain.c", b"", PAGE_DOWN * 300, True),
        ("search that finds nothing", "plain.c", b"", e.search_keys, False),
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


def run_once(e, directory, file_name, before, keys, one_at_a_time, rows, columns):
    s = session(e.argv + [file_name], directory, e.environment, rows, columns)
    opened = s.settle(0.3)
    if opened is None:
        raise RuntimeError(f"{e.name} showed nothing")
    result = run_result()
    result.wall = opened - s.started
    if before:
        s.send(before)
        s.settle(0.3)
    units = key_units(keys)
    cpu_before, bytes_before = s.cpu_seconds(), s.output_bytes
    if one_at_a_time:
        for unit in units:
            s.send(unit)
            s.settle(0.003, limit=2.0)
    elif keys:
        # Sent at once, the work ends with its last screen; only then the quit.
        s.send(keys)
        s.settle(0.3, limit=30.0)
    result.cpu = s.cpu_seconds() - cpu_before
    result.bytes = s.output_bytes - bytes_before
    result.keys = len(units)
    result.rss_kb = s.peak_rss_kb()
    if before and e.insert_end:
        s.send(e.insert_end)
        s.settle(0.2, limit=2.0)
    sent = time.perf_counter()
    s.send(e.quit_keys)
    result.wall += s.wait_exit() - sent
    return result


# Setting up -----------------------------------------------------------------

def ensure_packages(names):
    """nano and kakoune from apt-get when missing."""
    wanted = [(package, program) for package, program in (("nano", "nano"), ("kakoune", "kak"))
              if program in names]
    missing = [package for package, program in wanted if not shutil.which(program)]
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


# Large files ------------------------------------------------------------------
# bench/compare_editors.py --large: at 80x25, files of 1,000,000 and 10,000,000 lines and
# a file of one 100 MB line (--huge-line-mb 1024 for the 1 GB line), opened by
# every editor in turn on the same pseudo-terminal. The keys are typed ahead,
# so the editor meets them once it has read the file; GNU time gives its CPU
# time (user + system) and peak RSS. Ratios are to vim, from the same run.

LARGE_EDITORS = "zu,vim,nano,kak,emacs"
END = b"\x1bOF"  # End in keypad-transmit mode


class large_editor:
    def __init__(self, name, argv, environment, goto_line, search_keys, quit_keys,
                 line_end_then_type, put_character, delete_line, find_then_type,
                 big_file_answer=b"", expression_search_keys=None, replace_all_then_undo=None):
        self.name, self.argv, self.environment = name, argv, environment
        self.goto_line, self.search_keys = goto_line, search_keys
        # None where the work is not driven for that editor
        self.expression_search_keys = expression_search_keys
        # pieces of keys, each sent once the screen is quiet (an Esc alone first)
        self.replace_all_then_undo = replace_all_then_undo
        self.quit_keys = quit_keys  # sent a piece at a time, each once the screen is quiet
        self.put_character = put_character
        self.delete_line = delete_line
        self.line_end_then_type = line_end_then_type
        self.find_then_type = find_then_type  # to the first match of a word, then typing
        self.big_file_answer = big_file_answer  # a question some editors ask on opening


def make_large_editors(zu_path, scratch):
    base = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TERM": "xterm-256color",
            "LANG": "C.UTF-8", "HOME": scratch}
    zu_env = dict(base, XDG_CONFIG_HOME=os.path.join(scratch, "no-config"))
    return [
        large_editor("zu", [zu_path], zu_env,
                     goto_line=lambda n: b"\x07" + str(n).encode() + b"\r",
                     search_keys=b"\x06" + MISSING_WORD + b"\r",
                     quit_keys=[b"\x18\x01\r"],
                     line_end_then_type=lambda text: END + text, put_character=b"x",
                     delete_line=b"\x19",
                     find_then_type=lambda word, text: b"\x06" + word + b"\r" + text,
                     # Alt-S: a regular-expression search, as the shipped keys bind it
                     expression_search_keys=b"\x1bs" + MISSING_EXPRESSION + b"\r",
                     # ^R asks at every match, so the replace-all without asking is
                     # typed as an action at the menu's COMMAND entry; ^Z undoes it
                     replace_all_then_undo=[
                         b"\x1b",
                         b'C\rsearch_replace "' + REPLACED_WORD + b'" "' + REPLACING_WORD
                         + b'" yes no always never yes 0 no\r\x1a']),
        large_editor("vim", ["vim", "-u", "NONE"], base,
                     goto_line=lambda n: b":" + str(n).encode() + b"\r",
                     search_keys=b"/" + MISSING_WORD + b"\r",
                     quit_keys=[b"\x1b", b":q!\r"],
                     line_end_then_type=lambda text: b"A" + text, put_character=b"rx",
                     delete_line=b"dd",
                     find_then_type=lambda word, text: b"/" + word + b"\ri" + text,
                     expression_search_keys=b"/\\v" + MISSING_EXPRESSION + b"\r",
                     replace_all_then_undo=[
                         b":%s/" + REPLACED_WORD + b"/" + REPLACING_WORD + b"/g\ru"]),
        large_editor("nano", ["nano", "-I"], base,
                     goto_line=lambda n: b"\x1f" + str(n).encode() + b"\r",
                     search_keys=b"\x17" + MISSING_WORD + b"\r",
                     quit_keys=[b"\x18", b"n"],
                     line_end_then_type=lambda text: b"\x05" + text, put_character=b"x",
                     delete_line=b"\x0b",
                     find_then_type=lambda word, text: b"\x17" + word + b"\r" + text),
        large_editor("kak", ["kak", "-n"], base,
                     goto_line=lambda n: str(n).encode() + b"g",
                     search_keys=b"/" + MISSING_WORD + b"\r",
                     quit_keys=[b"\x1b", b":q!\r"],  # Esc and ":" at once are Alt-: there
                     line_end_then_type=lambda text: b"gla" + text, put_character=b"rx",
                     delete_line=b"xd",
                     find_then_type=lambda word, text: b"/" + word + b"\ri" + text),
        large_editor("emacs", ["emacs", "-nw", "-Q"], base,
                     goto_line=lambda n: b"\x1bgg" + str(n).encode() + b"\r",
                     search_keys=b"\x13\r" + MISSING_WORD + b"\r",  # not incremental
                     quit_keys=[b"\x07", b"\x18\x03", b"yes\r"],
                     line_end_then_type=lambda text: b"\x05" + text, put_character=b"x",
                     delete_line=b"\x01\x0b\x0b",
                     find_then_type=lambda word, text: b"\x13" + word + b"\r" + text,
                     big_file_answer=b"y"),
    ]


def write_lines_file(path, lines):
    """The C file of the side-by-side works, at any number of lines."""
    block = "\n".join(c_function(0)) + "\n"
    per_block = len(c_function(0))
    with open(path, "w") as out:
        written = 0
        while written + per_block <= lines:
            out.write(block)
            written += per_block
        out.write("\n".join(c_function(0)[:lines - written]) + ("\n" if lines > written else ""))


MIDDLE_WORD = b"MIDDLEMARK"


def write_long_line_file(path, megabytes):
    """One line of the size, with MIDDLE_WORD (found nowhere else) at its middle."""
    word = b"the quick brown fox jumps over the lazy dog; "
    total = megabytes << 20
    with open(path, "wb") as out:
        chunk = word * (1 << 14)
        left = total
        marked = False
        while left > 0:
            piece = chunk[:left]
            out.write(piece)
            left -= len(piece)
            if not marked and left <= total // 2:
                out.write(MIDDLE_WORD + b" ")
                marked = True
        out.write(b"\n")


def write_replace_file(path, lines):
    """Lines of C holding the replaced word once each."""
    with open(path, "w") as out:
        for number in range(lines):
            out.write(f"    value_{number} = compute({REPLACED_WORD.decode()}, {number % 97});\n")


def large_works(e, lines, kind):
    """(name, keys typed ahead: bytes, a list of pieces or None where not driven);
    the quit keys follow."""
    if kind == "huge line":
        return [("open and quit", b""),
                ("End, 100 characters typed, quit", e.line_end_then_type(b"x" * 100)),
                ("100 characters typed in the middle, quit",
                 e.find_then_type(MIDDLE_WORD, b"x" * 100))]
    if kind == "replace":
        return [("open and quit", b""),
                (f"replace-all of {lines:,} matches, its undo, quit", e.replace_all_then_undo)]
    # The same edit near the start and in the middle: what it costs beyond the
    # opening should not depend on where in the file it is made.
    def edit_at(line):
        return (f"go to line {line:,}, Down, a character, a line deleted, quit",
                e.goto_line(line) + DOWN + e.put_character + e.delete_line)
    return [("open and quit", b""),
            ("go to the last line and quit", e.goto_line(lines)),
            ("search that finds nothing", e.search_keys),
            ("regular-expression search that finds nothing", e.expression_search_keys),
            edit_at(10), edit_at(lines // 2)]


def wait_until_quiet(s, quiet, limit):
    """Reads until nothing has come for `quiet` seconds (output or none)."""
    deadline = time.perf_counter() + limit
    while s.status is None and time.perf_counter() < deadline:
        if s.read_for(quiet) is None:
            return


def run_large_once(e, directory, file_name, keys, big):
    # A run stopped by force leaves vim's swap file, and the next vim would
    # meet its question instead of the keys.
    for stale in glob.glob(os.path.join(directory, "." + file_name + ".sw?")):
        os.remove(stale)
    timing = os.path.join(directory, "timing")
    measured = ["/usr/bin/time", "-f", "%U %S %M", "-o", timing] + e.argv + [file_name]
    s = session(measured, directory, e.environment, 25, 80)
    s.settle(0.5, limit=5.0)  # the first screen, or a question about the size
    if big and e.big_file_answer:
        s.send(e.big_file_answer)
    pieces = keys if isinstance(keys, list) else [keys]
    for number, piece in enumerate(pieces):
        if number:
            wait_until_quiet(s, 0.5, limit=240.0)
        s.send(piece)
    for piece in e.quit_keys:
        wait_until_quiet(s, 0.5, limit=240.0)
        s.send(piece)
    s.wait_exit(limit=240.0)
    with open(timing) as t:
        user, system, rss = t.read().split()[-3:]
    return float(user) + float(system), int(rss)


def large_main(options, zu_path):
    ensure_large_packages()
    scratch = tempfile.mkdtemp(prefix="zu-large-", dir=options.scratch or None)
    os.makedirs(os.path.join(scratch, "no-config"))
    editors = [e for e in make_large_editors(zu_path, scratch)
               if e.name in options.editors.split(",")]
    inputs = [(f"{n:,} lines", f"lines-{n}.c", n, "lines") for n in options.large_lines]
    if options.huge_line_mb > 0:
        inputs.append((f"one line of {options.huge_line_mb} MB", "long-line.txt", 0, "huge line"))
    if options.replace_lines:
        inputs.append((f"{options.replace_lines:,} lines of one match each", "replace.c",
                       options.replace_lines, "replace"))
    wanted = [w for w in options.only.split(",") if w]
    for label, file_name, lines, kind in inputs:
        chosen = [work for work, _ in large_works(editors[0], lines, kind)
                  if not wanted or any(w in work or w in label for w in wanted)]
        if not chosen:
            continue
        chosen.append("open and quit")  # what the other works' figures include
        path = os.path.join(scratch, file_name)
        if kind == "huge line":
            write_long_line_file(path, options.huge_line_mb)
        elif kind == "replace":
            write_replace_file(path, lines)
        else:
            write_lines_file(path, lines)
        size_mb = os.path.getsize(path) / (1 << 20)
        print(f"\n{label} ({size_mb:,.0f} MB), CPU seconds / peak RSS MB, one run each:\n")
        names = [e.name for e in editors]
        print("| work | " + " | ".join(names) + " | zu/vim CPU | zu/vim RSS |")
        print("|---|" + "---|" * (len(names) + 2))
        for index, (work, _) in enumerate(large_works(editors[0], lines, kind)):
            if work not in chosen:
                continue
            cells, measured = [], {}
            for e in editors:
                keys = large_works(e, lines, kind)[index][1]
                if keys is None:
                    cells.append("not driven")
                    continue
                try:
                    cpu, rss = run_large_once(e, scratch, file_name, keys, size_mb > 10)
                    measured[e.name] = (cpu, rss)
                    cells.append(f"{cpu:.2f} / {rss / 1024:,.0f}")
                except RuntimeError as failure:
                    cells.append(f"did not finish ({failure})")
                print(f"  {label}, {work}, {e.name}: {cells[-1]}", file=sys.stderr)
            if "zu" in measured and "vim" in measured:
                cells.append(ratio(measured["zu"][0], measured["vim"][0]))
                cells.append(ratio(measured["zu"][1], measured["vim"][1]))
            else:
                cells += ["-", "-"]
            print(f"| {work} | " + " | ".join(cells) + " |", flush=True)
        os.remove(path)
    shutil.rmtree(scratch)


def ensure_large_packages():
    """The peers of the large-file works, from apt-get when missing."""
    wanted = (("nano", "nano"), ("time", "/usr/bin/time"), ("vim", "vim"),
              ("kakoune", "kak"), ("emacs-nox", "emacs"))
    missing = [package for package, program in wanted if not shutil.which(program)]
    if not missing:
        return
    print("installing " + " ".join(missing), file=sys.stderr)
    as_root = [] if os.geteuid() == 0 else ["sudo"]
    subprocess.run(as_root + ["apt-get", "install", "-y", "--no-install-recommends"] + missing,
                   check=True, env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--only", default="", help="comma-separated words of the works to run")
    parser.add_argument("--zu", default="", help="the zu executable (default: build-release/zu)")
    parser.add_argument("--editors", default="zu,vim,nano,kak")
    parser.add_argument("--sizes", default=SIZES, help="comma-separated COLUMNSxROWS")
    parser.add_argument("--large", action="store_true",
                        help="the large-file works instead: CPU and peak RSS on big files")
    parser.add_argument("--large-lines", default="1000000,10000000",
                        help="line counts of the large files")
    parser.add_argument("--huge-line-mb", type=int, default=100,
                        help="size of the file of one line (1024 for the 1 GB line, 0 for none)")
    parser.add_argument("--scratch", default="", help="where the large files are written")
    parser.add_argument("--replace-lines", type=int, default=1000000,
                        help="lines (one match each) of the large replace-all; 0: none")
    options = parser.parse_args()
    if options.large:
        if options.editors == parser.get_default("editors"):
            options.editors = LARGE_EDITORS
        options.large_lines = [int(n) for n in options.large_lines.split(",") if n]
        large_main(options, ensure_zu(options.zu))
        return

    names = options.editors.split(",")
    ensure_packages(names)
    zu_path = ensure_zu(options.zu)
    scratch = tempfile.mkdtemp(prefix="zu-compare-")
    os.makedirs(os.path.join(scratch, "no-config"))
    files = {"empty.c": "", "plain.c": plain_file(FILE_LINES), "folded.c": folded_file(FILE_LINES)}
    editors = [e for e in make_editors(zu_path, scratch) if e.name in names]
    names = [e.name for e in editors]
    sizes = [tuple(int(n) for n in size.split("x")) for size in options.sizes.split(",")]
    wanted = [w for w in options.only.split(",") if w]

    results = {}  # (work, size, editor) -> [run_result]
    order = []
    for run in range(options.runs):
        for columns, rows in sizes:
            for index in range(len(works(editors[0], rows))):
                for e in editors:
                    name, file_name, before, keys, one_at_a_time = works(e, rows)[index]
                    if wanted and not any(w in name for w in wanted):
                        continue
                    directory = os.path.join(scratch, f"{e.name}-{run}-{index}")
                    os.makedirs(directory)
                    with open(os.path.join(directory, file_name), "w") as out:
                        out.write(files[file_name])
                    r = run_once(e, directory, file_name, before, keys, one_at_a_time,
                                 rows, columns)
                    print(f"  {columns}x{rows} {name}, {e.name}: {r.wall * 1000:.0f} ms wall, "
                          f"{r.cpu * 1000:.1f} ms CPU, {r.bytes} bytes, {r.rss_kb} kB",
                          file=sys.stderr)
                    key = (name, f"{columns}x{rows}")
                    results.setdefault(key + (e.name,), []).append(r)
                    if key not in order:
                        order.append(key)
                    shutil.rmtree(directory)
        print(f"run {run + 1} of {options.runs} done", file=sys.stderr)
    shutil.rmtree(scratch)

    def median(key, editor_name, value):
        return statistics.median(value(r) for r in results[key + (editor_name,)])

    peers = [n for n in names if n != "zu"]
    print(f"Medians of {options.runs} interleaved runs, a {FILE_LINES:,}-line C file, "
          f"TERM=xterm-256color.\n")
    header = "| work | size | " + " | ".join(f"{n} CPU µs/key" for n in names)
    header += " | " + " | ".join(f"{n} bytes/key" for n in names)
    if "zu" in names and peers:
        header += " | " + " | ".join(f"zu/{n} CPU" for n in peers) + " | zu/best CPU"
        header += " | " + " | ".join(f"zu/{n} bytes" for n in peers)
    header += " |"
    print(header)
    print("|" + "---|" * (header.count("|") - 1))
    for key in order:
        if key[0].startswith("open and quit"):
            continue
        cpu = {n: median(key, n, lambda r: r.cpu / max(r.keys, 1) * 1e6) for n in names}
        sent = {n: median(key, n, lambda r: r.bytes / max(r.keys, 1)) for n in names}
        cells = [f"{cpu[n]:.1f}" for n in names] + [f"{sent[n]:,.1f}" for n in names]
        if "zu" in names and peers:
            cells += [ratio(cpu["zu"], cpu[n]) for n in peers]
            cells += [ratio(cpu["zu"], min(cpu[n] for n in peers))]
            cells += [ratio(sent["zu"], sent[n]) for n in peers]
        print(f"| {key[0]} | {key[1]} | " + " | ".join(cells) + " |")

    print()
    header = "| work | size | " + " | ".join(f"{n} wall ms" for n in names)
    header += " | " + " | ".join(f"{n} RSS MB" for n in names)
    if "zu" in names and peers:
        header += " | " + " | ".join(f"zu/{n} wall" for n in peers)
    header += " |"
    print(header)
    print("|" + "---|" * (header.count("|") - 1))
    for key in order:
        if not key[0].startswith("open and quit"):
            continue
        wall = {n: median(key, n, lambda r: r.wall * 1000) for n in names}
        rss = {n: median(key, n, lambda r: r.rss_kb / 1024) for n in names}
        cells = [f"{wall[n]:.1f}" for n in names] + [f"{rss[n]:.1f}" for n in names]
        if "zu" in names and peers:
            cells += [ratio(wall["zu"], wall[n]) for n in peers]
        print(f"| {key[0]} | {key[1]} | " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main()
