#!/usr/bin/env python3
"""The soak's driver: runs the real program in sessions under the display,
sound and stream servers that bench/soak/run.sh started, drives it through
xdotool on a seeded schedule, serves the web site it talks to, changes the
stream titles every 2 s, samples its memory and at the end prints what the
sanitizers reported and the memory slope. See bench/soak/README.md."""

import argparse
import base64
import collections
import glob
import http.server
import os
import random
import re
import signal
import subprocess
import sys
import threading
import time
import urllib.parse
import urllib.request

TWIPS_PER_PIXEL = 15
MAIN_TITLE = "Tonvista"
ADD_TITLE = "Eigenen Radiosender hinzufügen"
MEMO_TITLE = " Merkzettel"
NOTICE_TITLE = " Tonvista Update"
PRESET_TITLE = "Radiosender als Festsender festlegen"
MAIL_ADDRESS = "hoerer@example.com"
# The sanitizers' exit codes after reports; the reports are listed at the end.
SANITIZER_EXIT_CODES = {23: "LeakSanitizer found leaks", 66: "ThreadSanitizer reported"}


def log(message):
    print(time.strftime("%H:%M:%S ") + message, flush=True)


# ---------------------------------------------------------------------------
# Window definitions: a control's place in pixels from its window's corner.

def read_form(path):
    rects = {}
    with open(path, encoding="utf-8") as form:
        for line in form:
            fields = line.split()
            if len(fields) < 6 or fields[0].startswith("#"):
                continue
            try:
                left, top, width, height = (int(f) // TWIPS_PER_PIXEL for f in fields[2:6])
            except ValueError:
                continue
            rects[fields[1]] = (left, top, width, height)
    return rects


class Forms:
    def __init__(self, folder):
        self.forms = {name: read_form(os.path.join(folder, name + ".form"))
                      for name in ("frmNetRadio", "frmAddSender", "frmMerkzettel", "frmUpdate", "frmFestsender")}

    def centre(self, form, control):
        left, top, width, height = self.forms[form][control]
        return left + width // 2, top + height // 2

    def rect(self, form, control):
        return self.forms[form][control]


# ---------------------------------------------------------------------------
# The desktop through xdotool.

def xdotool(*args, timeout=15):
    try:
        done = subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None
    return done.stdout if done.returncode == 0 else None


def visible_windows(pid):
    """(id, name) of every visible top-level window of process pid."""
    found = xdotool("search", "--all", "--onlyvisible", "--pid", str(pid), "--name", "")
    windows = []
    for wid in (found or "").split():
        name = xdotool("getwindowname", wid)
        if name is not None:
            windows.append((wid, name.rstrip("\n")))
    return windows


def find_window(pid, title):
    for wid, name in visible_windows(pid):
        if name == title:
            return wid
    return None


def wait_window(pid, title, seconds, proc=None):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if proc is not None and proc.poll() is not None:
            return None
        wid = find_window(pid, title)
        if wid:
            return wid
        time.sleep(0.2)
    return None


def wait_gone(pid, title, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if not find_window(pid, title):
            return True
        time.sleep(0.2)
    return False


def click(wid, place, button=1, repeat=1):
    x, y = place
    args = ["mousemove", "--window", wid, str(x), str(y), "click"]
    if repeat > 1:
        args += ["--repeat", str(repeat), "--delay", "90"]
    return xdotool(*args, str(button)) is not None


def key(wid, place, *keys):
    # No window manager: the keyboard goes to the window under the pointer.
    x, y = place
    return xdotool("mousemove", "--window", wid, str(x), str(y), "sleep", "0.1", "key", "--clearmodifiers",
                   *keys) is not None


def drag(wid, place, steps):
    x, y = place
    args = ["mousemove", "--window", wid, str(x), str(y), "mousedown", "1"]
    for dy in steps:
        args += ["sleep", "0.04", "mousemove_relative", "--", "0", str(dy)]
    args += ["sleep", "0.05", "mouseup", "1"]
    return xdotool(*args) is not None


def window_size(wid):
    out = xdotool("getwindowgeometry", wid) or ""
    match = re.search(r"Geometry: (\d+)x(\d+)", out)
    return (int(match.group(1)), int(match.group(2))) if match else (0, 0)


# ---------------------------------------------------------------------------
# The stream server: titles every 2 s, and which mount has a listener.

PIECES = [
    "Müller & Söhne", "Öl über Äpfeln", "Straße der Grüße", "Ärger im Übermaß",
    "שלום עולם", "מוזיקה חדשה", "مرحبا بالعالم", "أغنية الليل",
    "🎵🎶", "😀👍🏽", "🇩🇪🇮🇱", "❤️‍🔥",
    "\"Zitat\"", "'Apostroph'", "„Gänsefüßchen“", "»Guillemets«",
    ";", "; StreamTitle='x';", "' ; '", "%20+%",
    "Künstler - Titel", "Live aus Köln", "Remix (2026)", " # ",
]


def make_title(rng, length=300):
    parts = []
    while sum(len(p) + 1 for p in parts) < length:
        parts.append(rng.choice(PIECES))
    return " ".join(parts)[:length].strip() or "Titel"


class Icecast:
    def __init__(self, port, password, mounts):
        self.base = f"http://127.0.0.1:{port}"
        self.auth = "Basic " + base64.b64encode(f"admin:{password}".encode()).decode()
        self.mounts = mounts
        self.titles = 0
        self.failures = 0
        self.stop = threading.Event()

    def _get(self, path):
        request = urllib.request.Request(self.base + path, headers={"Authorization": self.auth})
        with urllib.request.urlopen(request, timeout=5) as answer:
            return answer.read(1 << 20).decode("utf-8", "replace")

    def set_title(self, mount, title):
        try:
            self._get("/admin/metadata?mount=" + urllib.parse.quote(mount, safe="") + "&mode=updinfo&song="
                      + urllib.parse.quote(title, safe=""))
            self.titles += 1
        except OSError:
            self.failures += 1

    def run_titles(self, seed):
        rng = random.Random(seed)
        while not self.stop.wait(2.0):
            for mount in self.mounts:
                self.set_title(mount, make_title(rng))

    def listeners(self):
        """Each mount's number of listeners."""
        try:
            stats = self._get("/admin/stats")
        except OSError:
            return {}
        counts = {}
        for mount in self.mounts:
            block = re.search(r'<source mount="' + re.escape(mount) + r'">(.*?)</source>', stats, re.S)
            listeners = re.search(r"<listeners>(\d+)</listeners>", block.group(1)) if block else None
            counts[mount] = int(listeners.group(1)) if listeners else 0
        return counts

    def playing_mount(self):
        """The mount with a listener, if any."""
        playing = [m for m, n in self.listeners().items() if n > 0]
        return playing[0] if playing else None


# ---------------------------------------------------------------------------
# The web site: the version text and the memo list's mailing service.

class Website(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, version):
        super().__init__(("127.0.0.1", 0), WebsiteHandler)
        self.version = version
        self.requests = collections.Counter()
        self.bad_posts = []


class WebsiteHandler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def _answer(self, status, body):
        self.send_response(status)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        self.server.requests["GET " + self.path] += 1
        if self.path == "/version.txt":
            self._answer(200, self.server.version)
        else:
            self._answer(404, b"not here")

    def do_POST(self):
        self.server.requests["POST " + self.path] += 1
        length = min(int(self.headers.get("Content-Length", "0") or 0), 1 << 20)
        body = self.rfile.read(length)
        if self.path != "/sendeMerkzettel.php":
            self._answer(404, b"not here")
            return
        # The program percent-encodes each field's value.
        fields = [f.partition(b"=") for f in body.split(b"&")]
        values = {k: urllib.parse.unquote_to_bytes(v) for k, _, v in fields}
        if ([k for k, _, _ in fields] != [b"sZugang", b"sMail", b"sAnfrage"] or values[b"sZugang"] != b"Maglu73"
                or values[b"sMail"] != MAIL_ADDRESS.encode() or not values[b"sAnfrage"].endswith(b"\n")):
            self.server.bad_posts.append(body[:200])
        self._answer(200, b"OK")


# ---------------------------------------------------------------------------
# Memory: resident and anonymous memory, sampled every 20 s.

def memory_kb(pid):
    rss = anon = None
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    rss = int(line.split()[1])
        with open(f"/proc/{pid}/smaps_rollup") as rollup:
            for line in rollup:
                if line.startswith("Anonymous:"):
                    anon = int(line.split()[1])
    except OSError:
        return None
    return (rss, anon) if rss is not None and anon is not None else None


def slope_mb_per_minute(samples):
    """Least-squares slope of (seconds, kB) samples, in MB per minute."""
    if len(samples) < 3:
        return None
    n = len(samples)
    mean_t = sum(t for t, _ in samples) / n
    mean_v = sum(v for _, v in samples) / n
    var = sum((t - mean_t) ** 2 for t, _ in samples)
    if var == 0:
        return None
    cov = sum((t - mean_t) * (v - mean_v) for t, v in samples)
    return cov / var * 60 / 1024


# ---------------------------------------------------------------------------
# A session: one run of the program from its start to its close.

class Session:
    def __init__(self, soak, number, until):
        self.soak = soak
        self.number = number
        self.until = until
        self.rng = soak.rng
        self.forms = soak.forms
        self.proc = None
        self.win = None
        self.samples = []
        self.actions = collections.Counter()
        self.boxes = collections.Counter()
        self.shots = 0
        self.trail_file = open(os.path.join(soak.out, f"actions-{number}.log"), "w")

    def trail(self, line):
        self.trail_file.write(f"{time.monotonic() - self.started:8.1f}   {line}\n")
        self.trail_file.flush()
        if self.soak.args.shots:
            self.shots += 1
            subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "x11grab", "-video_size", "1280x1024",
                            "-i", os.environ["DISPLAY"], "-frames:v", "1",
                            os.path.join(self.soak.out, f"shot-{self.number}-{self.shots:04d}.png")])

    # -- helpers
    def main(self, control):
        return self.forms.centre("frmNetRadio", control)

    def click_main(self, control, button=1, repeat=1):
        return click(self.win, self.main(control), button, repeat)

    def alive(self):
        return self.proc.poll() is None

    def dialog(self, title, seconds=20):
        return wait_window(self.proc.pid, title, seconds, self.proc)

    def sample(self):
        now = time.monotonic()
        if now - self.last_sample >= 20:
            self.last_sample = now
            kb = memory_kb(self.proc.pid)
            if kb:
                self.samples.append((now - self.started, kb[0], kb[1]))

    def pause(self, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline and self.alive():
            self.sample()
            time.sleep(min(0.25, max(0.0, deadline - time.monotonic())))

    def dismiss_boxes(self, keep=None):
        """Answers every window but the main window and keep: the version
        notice and the dialogs with their cancel buttons, the memo window
        with Escape, message boxes with Return. A window that is still there
        after some tries is left to the session's close."""
        for attempt in range(12):
            # By id: boxes may bear the program's title as the main window does.
            extra = [(w, n) for w, n in visible_windows(self.proc.pid) if w != self.win and n != keep]
            # Not tooltips, nor the status popup (312 x 58), which closes by itself.
            extra = [(w, n) for w, n in extra if window_size(w)[0] > 60 and window_size(w) != (312, 58)]
            if not extra:
                return
            # The newest first (X gives ids in order): a modal window blocks
            # those below it, as the version notice over a preset question.
            extra.sort(key=lambda window: int(window[0]), reverse=True)
            for wid, name in extra[:1]:
                self.boxes[name] += 1
                self.trail(f"answering window {name!r}")
                if name == NOTICE_TITLE:
                    self.pause(self.rng.uniform(0.5, 3))
                    click(wid, self.forms.centre("frmUpdate", "MyButton1"))
                elif name == MEMO_TITLE:
                    key(wid, self.forms.centre("frmMerkzettel", "lstMerkzettel"), "Escape")
                elif name == ADD_TITLE:
                    click(wid, self.forms.centre("frmAddSender", "MyButton1"))
                elif name == PRESET_TITLE:
                    click(wid, self.forms.centre("frmFestsender", "MyButton1"))
                else:
                    # Return, or a click on the box's last button, at its
                    # bottom right, when Return did not close it.
                    w, h = window_size(wid)
                    if attempt % 2 == 0:
                        key(wid, (w // 2, h // 2), "Return")
                    else:
                        click(wid, (w - 50, h - 22))
            self.pause(1.0)

    # -- the actions
    def act_play(self):
        self.click_main("MyButton2")

    def act_stop(self):
        self.click_main("btnStop")

    def act_list(self):
        left, top, width, height = self.forms.rect("frmNetRadio", "ListView1")
        place = (left + self.rng.randint(20, width - 40), top + self.rng.randint(4, height - 8))
        click(self.win, place, repeat=2)

    def act_preset(self):
        self.click_main(f"btnMemo({self.rng.randint(1, 6)})")

    def act_assign_preset(self):
        left, top, width, height = self.forms.rect("frmNetRadio", "ListView1")
        click(self.win, (left + width // 3, top + self.rng.randint(4, height - 8)))
        self.pause(0.3)
        self.click_main("btnFestsender")
        wid = self.dialog(PRESET_TITLE)
        if not wid:
            return
        l, t, w, h = self.forms.rect("frmFestsender", "lstvFestsender")
        row = self.rng.randint(0, 5)
        click(wid, (l + w // 3, t + 22 + 13 * row))
        self.pause(self.rng.uniform(0.2, 1.0))
        button = "Command1" if self.rng.random() < 0.8 else "MyButton1"
        self.trail(f"preset {row + 1}: {button}")
        click(wid, self.forms.centre("frmFestsender", button))
        wait_gone(self.proc.pid, PRESET_TITLE, 3)
        self.dismiss_boxes()

    def act_record(self):
        self.click_main("btnRecord")

    def memo_window_steps(self, wid):
        memo = lambda control: self.forms.centre("frmMerkzettel", control)
        l, t, w, h = self.forms.rect("frmMerkzettel", "lstMerkzettel")
        click(wid, (l + w // 2, t + 8 + 14 * self.rng.randint(0, 3)))
        for _ in range(self.rng.randint(1, 3)):
            step = self.rng.choice(["btnCopy", "btnCopy", "btnSendMail", "btnSendMail", "btnMLoeschen"])
            click(wid, memo(step))
            self.pause(self.rng.uniform(0.3, 1.5))
            self.dismiss_boxes(MEMO_TITLE)
            if not find_window(self.proc.pid, MEMO_TITLE):
                return
        key(wid, memo("lstMerkzettel"), "Escape")
        wait_gone(self.proc.pid, MEMO_TITLE, 10)

    def act_memo_remember(self):
        self.click_main("lblSong", button=3)
        wid = self.dialog(MEMO_TITLE, 5)
        if wid:
            self.pause(self.rng.uniform(0.3, 2))
            self.memo_window_steps(wid)

    def act_memo_open(self):
        self.click_main("btnMekzettel")
        wid = self.dialog(MEMO_TITLE, 10)
        if wid:
            self.memo_window_steps(wid)

    def act_add_dialog(self):
        mount = self.soak.icecast.playing_mount() or self.rng.choice(self.soak.icecast.mounts)
        self.click_main("MyButton4")
        wid = self.dialog(ADD_TITLE)
        if not wid:
            return
        add = lambda control: self.forms.centre("frmAddSender", control)
        click(wid, add("txtSenderurl"))
        xdotool("type", "--delay", "20", self.soak.icecast.base + mount)
        for _ in range(self.rng.choice([1, 1, 2])):
            click(wid, add("btnTesten"))
            self.pause(self.rng.uniform(1, 12))
            self.trail(f"add dialog testing {mount}: listeners {self.soak.icecast.listeners()}")
            self.dismiss_boxes(ADD_TITLE)
        # Half the time the tested station is added (its name and bit rate
        # come from the stream's headers); a box says how that went.
        button = "Command1" if self.rng.random() < 0.5 else "MyButton1"
        self.trail(f"add dialog: {button}")
        click(wid, add(button))
        self.pause(1)
        self.dismiss_boxes(ADD_TITLE)
        if not wait_gone(self.proc.pid, ADD_TITLE, 5):
            click(wid, add("MyButton1"))
            if not wait_gone(self.proc.pid, ADD_TITLE, 10):
                self.dismiss_boxes()

    def act_knob(self):
        knob = self.rng.choice(["Knob1", "Knob2"])
        steps = [self.rng.choice([-6, -3, 3, 6]) for _ in range(self.rng.randint(3, 12))]
        drag(self.win, self.main(knob), steps)

    def act_booster(self):
        self.click_main("Command1")

    def act_listen(self):
        self.pause(self.rng.uniform(3, 15))

    ACTIONS = [("play", 8), ("stop", 5), ("list", 10), ("preset", 8), ("assign_preset", 3), ("record", 8),
               ("memo_remember", 5), ("memo_open", 3), ("add_dialog", 4), ("knob", 8), ("booster", 4),
               ("listen", 8)]

    # -- the run
    def run(self):
        env = dict(self.soak.env)
        out = open(os.path.join(self.soak.out, f"program-{self.number}.log"), "w")
        self.started = self.last_sample = time.monotonic()
        self.proc = subprocess.Popen([self.soak.program], env=env, stdout=out, stderr=subprocess.STDOUT,
                                     stdin=subprocess.DEVNULL, cwd=self.soak.home)
        log(f"session {self.number}: program {self.proc.pid} started")
        self.win = wait_window(self.proc.pid, MAIN_TITLE, 180, self.proc)
        if not self.win:
            log(f"session {self.number}: no main window")
            return self.finish(closed=False)
        self.pause(3)
        chosen = [(n, w) for n, w in self.ACTIONS if not self.soak.args.actions or n in self.soak.args.actions]
        names = [n for n, _ in chosen]
        weights = [w for _, w in chosen]
        while time.monotonic() < self.until and self.alive():
            self.dismiss_boxes()
            name = self.rng.choices(names, weights)[0]
            self.actions[name] += 1
            self.trail(name)
            getattr(self, "act_" + name)()
            self.trail(f"listeners {self.soak.icecast.listeners()}")
            self.pause(self.rng.uniform(0.3, 3.0))
        if self.alive():
            self.dismiss_boxes()
            # Now and then the session ends with the memo window open or playing stopped.
            if self.rng.random() < 0.3:
                if self.rng.random() < 0.5:
                    self.click_main("lblSong", button=3)
                else:
                    self.click_main("btnStop")
                self.pause(1)
                self.dismiss_boxes(MEMO_TITLE)
            self.click_main("Command2")
        return self.finish(closed=True)

    def wait_end(self, seconds):
        """Whether the program ended within seconds; boxes it shows meanwhile
        are answered."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            try:
                self.proc.wait(timeout=2)
                return True
            except subprocess.TimeoutExpired:
                self.dismiss_boxes(MEMO_TITLE)
        return False

    def finish(self, closed):
        if not closed:
            self.proc.kill()
            self.proc.wait()
            self.soak.problems.append(f"session {self.number}: no main window")
        elif not self.wait_end(120):
            log(f"session {self.number}: the program did not end in 120 s; its threads:")
            stacks = subprocess.run(["gdb", "-p", str(self.proc.pid), "-batch", "-ex", "thread apply all bt"],
                                    capture_output=True, text=True, timeout=120)
            with open(os.path.join(self.soak.out, f"hang-{self.number}.txt"), "w") as hang:
                hang.write(stacks.stdout)
            self.proc.kill()
            self.proc.wait()
            self.soak.problems.append(f"session {self.number}: hung at close (hang-{self.number}.txt)")
        code = self.proc.returncode
        if not closed:
            pass
        elif code in SANITIZER_EXIT_CODES:
            log(f"session {self.number}: {SANITIZER_EXIT_CODES[code]} (listed at the end)")
        elif code < 0:
            self.soak.problems.append(f"session {self.number}: died of signal {signal.Signals(-code).name}")
        elif code != 0:
            self.soak.problems.append(f"session {self.number}: exit code {code}")
        elif time.monotonic() < self.until - 5:
            self.soak.problems.append(f"session {self.number}: ended early")
        log(f"session {self.number}: ended with {code} after {time.monotonic() - self.started:.0f} s; "
            f"actions {dict(self.actions)}; windows answered {dict(self.boxes)}")
        return self


# ---------------------------------------------------------------------------
# The sanitizers' reports.

REPORT_START = re.compile(r"^(==\d+==ERROR: |WARNING: ThreadSanitizer:|.*runtime error:|==\d+==WARNING: )")


def split_reports(text):
    """Single reports of a log: ASan/TSan blocks, UBSan lines, each leak."""
    reports, current = [], []
    for line in text.splitlines():
        if REPORT_START.match(line) or re.match(r"^(Direct|Indirect) leak of", line):
            if current:
                reports.append(current)
            current = [line]
        elif current:
            current.append(line)
    if current:
        reports.append(current)
    return [r for r in reports if not r[0].startswith("==") or "LeakSanitizer: detected" not in r[0]]


OUR_FOLDERS = r"(?:app|engine|player|platform|catalogue|services|knob)/"


def our_frames(report, root):
    """The stack frames in our sources: paths under root, or relative to a
    build folder in it, as the compiler saw them."""
    ours = re.compile(r"\s(?:" + re.escape(root) + r"/|\.\./)" + OUR_FOLDERS)
    frames = []
    for line in report:
        # Where a thread or a lock was made says nothing of whose the fault is.
        if re.match(r"\s*(Thread T\d+ .*created by|Mutex M\d+ .*created at)", line):
            break
        # main() only runs the event loop under every window-thread stack.
        if re.match(r"\s*#\d+ ", line) and ours.search(line) and not re.search(r"/app/main\.cpp:", line):
            frames.append(line.strip())
    return frames


def signature(report, root):
    head = re.sub(r"0x[0-9a-f]+|\d+ byte|==\d+==|pid=\d+|T\d+", "", report[0])[:120]
    frames = our_frames(report, root)[:3] or [line.strip() for line in report if re.match(r"\s*#\d+ ", line)][:3]
    # Without addresses, thread numbers and line numbers' columns.
    frames = [re.sub(r"#\d+ (0x[0-9a-f]+ in )?|\(\S+\+0x[0-9a-f]+\)|\+0x[0-9a-f]+", "", f) for f in frames]
    return head + " | " + " < ".join(frames)


def print_reports(folder, root):
    found = collections.OrderedDict()
    for path in sorted(glob.glob(os.path.join(folder, "*"))):
        with open(path, errors="replace") as f:
            for report in split_reports(f.read()):
                sig = signature(report, root)
                entry = found.setdefault(sig, {"count": 0, "files": set(), "text": report})
                entry["count"] += 1
                entry["files"].add(os.path.basename(path))
    ours = {s: e for s, e in found.items() if our_frames(e["text"], root)}
    print(f"\nsanitizer reports: {sum(e['count'] for e in found.values())} in {len(found)} kinds, "
          f"{len(ours)} kinds with a frame in our code (logs in {folder})")
    for sig, entry in found.items():
        mark = "OURS" if sig in ours else "libs"
        print(f"\n--- [{mark}] {entry['count']}x in {', '.join(sorted(entry['files']))}")
        text = entry["text"]
        print("\n".join(text[:45] + (["    ..."] if len(text) > 45 else [])))
    return len(ours)


# ---------------------------------------------------------------------------

class Soak:
    def __init__(self, args):
        self.args = args
        self.rng = random.Random(args.seed)
        self.forms = Forms(args.forms)
        self.program = args.program
        self.home = args.home
        self.out = args.out
        self.problems = []
        self.icecast = Icecast(args.port, os.environ["ICECAST_ADMIN_PASSWORD"], args.mount)
        self.website = Website(b"9.9.9\r\n")
        self.env = dict(os.environ)
        self.env.pop("ICECAST_ADMIN_PASSWORD", None)
        self.env.update({"HOME": self.home, "XDG_RUNTIME_DIR": os.path.join(self.home, "run"),
                         "QT_QPA_PLATFORM": "xcb"})
        for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"):
            self.env.pop(name, None)

    def write_settings(self):
        site = f"http://127.0.0.1:{self.website.server_address[1]}"
        folder = os.path.join(self.home, ".config", "Tonvista")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "Tonvista.conf"), "w") as conf:
            conf.write(f"[Allgemein]\nAktNr={self.args.station}\nBooster=0\n\n"
                       f"[Web]\nSiteHost={site}\nServiceHost={site}\nAuthorHost={site}\n")

    def run(self):
        threading.Thread(target=self.website.serve_forever, daemon=True).start()
        titles = threading.Thread(target=self.icecast.run_titles, args=(self.args.seed + 1,), daemon=True)
        titles.start()
        self.write_settings()
        end = time.monotonic() + self.args.minutes * 60
        sessions = []
        number = 1
        while time.monotonic() < end - 30:
            until = min(end, time.monotonic() + self.args.session)
            if end - until < 60:
                until = end
            session = Session(self, number, until)
            try:
                sessions.append(session.run())
            finally:
                if session.proc and session.proc.poll() is None:
                    session.proc.kill()
            number += 1
        self.icecast.stop.set()
        self.website.shutdown()
        return self.summary(sessions)

    def summary(self, sessions):
        print(f"\nsoak: {len(sessions)} sessions, seed {self.args.seed}, "
              f"{self.icecast.titles} title changes ({self.icecast.failures} failed), "
              f"web site requests {dict(self.website.requests)}")
        if self.website.bad_posts:
            print(f"memo posts not in the expected form: {self.website.bad_posts[:3]}")
        actions = collections.Counter()
        for s in sessions:
            actions.update(s.actions)
        print(f"actions: {dict(actions)}")
        for s in sessions:
            samples = [(t, rss, anon) for t, rss, anon in s.samples if t >= self.args.warmup]
            rss = slope_mb_per_minute([(t, v) for t, v, _ in samples])
            anon = slope_mb_per_minute([(t, v) for t, _, v in samples])
            if rss is None:
                print(f"memory, session {s.number}: too few samples after {self.args.warmup} s")
                continue
            first, last = samples[0], samples[-1]
            print(f"memory, session {s.number}: {len(samples)} samples from {first[0]:.0f} s to {last[0]:.0f} s, "
                  f"resident {first[1] / 1024:.1f} -> {last[1] / 1024:.1f} MB, slope {rss:+.3f} MB/min; "
                  f"anonymous {first[2] / 1024:.1f} -> {last[2] / 1024:.1f} MB, slope {anon:+.3f} MB/min")
        with open(os.path.join(self.out, "memory.tsv"), "w") as tsv:
            tsv.write("session\tseconds\tVmRSS_kB\tAnonymous_kB\n")
            for s in sessions:
                for t, rss, anon in s.samples:
                    tsv.write(f"{s.number}\t{t:.0f}\t{rss}\t{anon}\n")
        ours = print_reports(os.path.join(self.out, "sanitizer"), self.args.root)
        print("\nproblems: " + ("; ".join(self.problems) if self.problems else "none"))
        return 1 if self.problems or ours else 0


def stop_on_signal(number, _frame):
    raise SystemExit(128 + number)


def main():
    # Ended from outside (run.sh's clean-up): the program goes too, below.
    signal.signal(signal.SIGTERM, stop_on_signal)
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", required=True)
    parser.add_argument("--home", required=True)
    parser.add_argument("--forms", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--mount", action="append", required=True)
    parser.add_argument("--station", type=int, default=4)
    parser.add_argument("--minutes", type=float, default=30)
    parser.add_argument("--session", type=float, default=600)
    parser.add_argument("--warmup", type=float, default=120)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--shots", action="store_true", help="a screenshot at each line of the trail")
    parser.add_argument("--actions", type=lambda text: text.split(","), default=[],
                        help="only these actions (comma-separated), to look at one")
    args = parser.parse_args()
    sys.exit(Soak(args).run())


if __name__ == "__main__":
    main()
