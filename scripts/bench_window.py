#!/usr/bin/python3
"""The program as a player runs it, measured from outside: the game binary at an X
display of its own (Xvfb) and headless (the offscreen driver), its CPU time from
/proc/PID/stat (user and system, waited-for children included) over a stretch of
seconds, its resident memory (VmRSS, VmHWM) from /proc/PID/status, and the pictures
its window shows, counted by the X server's damage reports on the window.

Families: "idle" (CPU at the main menu, at the level select and in level 1 paused),
"level" (CPU and frame time in level 1 with units walking), "memory" (headless at the
menu; at 1024x768 at the menu and in level 1 after a minute of play). The window
families run on screens of each shape players have, full screen as a new player starts:
1024x768 (the design size), 1920x1080, 1280x1024 (the picture between black bars above
and below) and 2560x1440. Each subject is a game binary with its content; with two
subjects (before and after) each step runs for both in turn, so that both meet the same
load. The way to level 1 is clicked with XTest (xdotool) at the places the headless run
bench_window_places measured, and each screen is known by the picture that run took
of it.

Writes one JSON object: {"figures": [{family, name, subject, value, unit, load}],
"errors": [...]}; a family that cannot run says why there and the others go on.
Usage: bench_window.py --places PROGRAM --out FILE [--seconds N] [--play N]
                       [--shapes WxH,WxH...] SUBJECT=BINARY:CONTENT [SUBJECT=BINARY:CONTENT]
"""
import argparse
import ctypes
import io
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageChops

HZ = os.sysconf("SC_CLK_TCK")
# The design screen, which the places and pictures of the headless run are in.
WIDTH, HEIGHT = 1024, 768
SHAPES = ["1024x768", "1920x1080", "1280x1024", "2560x1440"]


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        # The command name may hold spaces: the fields start after its closing parenthesis.
        fields = f.read().rsplit(")", 1)[1].split()
    # utime, stime, cutime, cstime are fields 14-17 of the line (1-based).
    return sum(int(v) for v in fields[11:15]) / HZ


def memory_mb(pid):
    values = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in ("VmRSS", "VmHWM"):
                values[key] = int(rest.split()[0]) / 1024
    return values


def where_memory_goes(pid):
    """Resident MB by kind of mapping: heap and anonymous, the GL driver, other files."""
    kinds = {}
    name = ""
    try:
        with open(f"/proc/{pid}/smaps") as f:
            for line in f:
                head = line.split()
                if not head:
                    continue
                if "-" in head[0] and not head[0].endswith(":"):
                    name = head[5] if len(head) > 5 else ""
                elif head[0] == "Rss:":
                    kb = int(head[1])
                    if name == "[heap]":
                        kind = "heap"
                    elif name == "":
                        kind = "anonymous"
                    elif "dri" in name or "gallium" in name or "LLVM" in name or "mesa" in name.lower():
                        kind = "GL driver files"
                    elif name.startswith("/dev/") or name.startswith("/memfd") or "(deleted)" in name:
                        kind = "shared buffers"
                    elif name.startswith("["):
                        kind = "stack and kernel"
                    else:
                        kind = "other files"
                    kinds[kind] = kinds.get(kind, 0) + kb / 1024
    except OSError:
        pass
    return {k: round(v, 1) for k, v in sorted(kinds.items(), key=lambda kv: -kv[1])}


class Failure(Exception):
    pass


class Places:
    def __init__(self, program, folder):
        notes = os.path.join(folder, "places.txt")
        env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
        run = subprocess.run([program, notes], env=env, capture_output=True, text=True, timeout=300)
        if run.returncode != 0:
            raise Failure(f"measuring the places failed ({run.returncode}): {run.stderr.strip()[-200:]}")
        self.points, self.shots = {}, {}
        for line in open(notes):
            kind, name, *rest = line.split()
            if kind == "point":
                self.points[name] = (round(float(rest[0])), round(float(rest[1])))
            elif kind == "shot":
                self.shots[name] = Image.open(rest[0]).convert("RGB").resize((WIDTH // 4, HEIGHT // 4))


class Display:
    """An Xvfb server of one screen `width` x `height` on a display number it picks
    itself, no window manager; the game covers it in full screen, its 4:3 picture
    between bars as the game fits it."""

    def __init__(self, width, height):
        self.width, self.height = width, height
        read, write = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-nolisten", "tcp", "-screen", "0", f"{width}x{height}x24"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        with os.fdopen(read, "rb") as pipe:
            number = pipe.readline().strip()
        if not number:
            self.close()
            raise Failure("Xvfb did not report its display")
        self.name = ":" + number.decode()
        # The picture: the full height on a wider screen, the full width on a taller one.
        if width * HEIGHT > height * WIDTH:
            self.scale = height / HEIGHT
        else:
            self.scale = width / WIDTH
        self.left = (width - WIDTH * self.scale) / 2
        self.top = (height - HEIGHT * self.scale) / 2

    def run(self, *args):
        return subprocess.run(list(args), env=dict(os.environ, DISPLAY=self.name), capture_output=True, timeout=60)

    def at(self, point):
        return round(self.left + point[0] * self.scale), round(self.top + point[1] * self.scale)

    def click(self, point):
        x, y = self.at(point)
        self.run("xdotool", "mousemove", str(x), str(y), "sleep", "0.1", "click", "1", "mousemove", "2", "2")

    def shot(self, folder, name):
        if folder:
            self.run("import", "-window", "root", os.path.join(folder, name + ".png"))

    def likeness(self, reference):
        shot = self.run("import", "-window", "root", "png:-")
        if shot.returncode != 0 or not shot.stdout:
            return 0.0
        screen = Image.open(io.BytesIO(shot.stdout)).convert("RGB")
        picture = screen.crop((round(self.left), round(self.top), round(self.left + WIDTH * self.scale),
                               round(self.top + HEIGHT * self.scale)))
        diff = ImageChops.difference(picture.resize(reference.size), reference).convert("L")
        same = sum(1 for v in diff.getdata() if v <= 40)
        return same / (reference.size[0] * reference.size[1])

    def close(self):
        if self.server.poll() is None:
            self.server.terminate()
            try:
                self.server.wait(10)
            except subprocess.TimeoutExpired:
                self.server.kill()
                self.server.wait()


class XDamageNotifyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("drawable", ctypes.c_ulong), ("damage", ctypes.c_ulong),
                ("level", ctypes.c_int), ("more", ctypes.c_int), ("timestamp", ctypes.c_ulong),
                ("area", ctypes.c_short * 4), ("geometry", ctypes.c_short * 4)]


class Pictures:
    """Counts the pictures a window shows: the X server reports each change of its
    contents (XDamage); the reports of one present, one for each place a frame drawn in
    places copies, come within a few milliseconds of each other and count once."""

    def __init__(self, display, window):
        try:
            self.x11 = ctypes.CDLL("libX11.so.6")
            self.xdamage = ctypes.CDLL("libXdamage.so.1")
        except OSError as e:
            raise Failure(f"the X damage library cannot be loaded: {e}")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XPending.argtypes = [ctypes.c_void_p]
        self.x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.xdamage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                                        ctypes.POINTER(ctypes.c_int)]
        self.xdamage.XDamageCreate.restype = ctypes.c_ulong
        self.xdamage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
        self.xdamage.XDamageSubtract.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
        self.xdamage.XDamageDestroy.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.dpy = self.x11.XOpenDisplay(display.name.encode())
        if not self.dpy:
            raise Failure("cannot open the X display to count pictures")
        event, error = ctypes.c_int(), ctypes.c_int()
        if not self.xdamage.XDamageQueryExtension(self.dpy, ctypes.byref(event), ctypes.byref(error)):
            self.x11.XCloseDisplay(self.dpy)
            raise Failure("the X server has no damage extension")
        self.event = event.value  # XDamageNotify is the extension's first event
        non_empty = 3  # XDamageReportNonEmpty: one report until the damage is taken away
        self.damage = self.xdamage.XDamageCreate(self.dpy, window, non_empty)
        self.x11.XSync(self.dpy, 0)

    def count(self, seconds):
        """Pictures shown over `seconds`."""
        buffer = (ctypes.c_char * 256)()
        pictures, last = 0, -1000
        end = time.monotonic() + seconds
        self.drain(buffer)
        while time.monotonic() < end:
            while self.x11.XPending(self.dpy):
                self.x11.XNextEvent(self.dpy, buffer)
                notice = XDamageNotifyEvent.from_buffer(buffer)
                if notice.type != self.event:
                    continue
                if notice.timestamp - last > 3:
                    pictures += 1
                last = notice.timestamp
                self.xdamage.XDamageSubtract(self.dpy, self.damage, 0, 0)
            time.sleep(0.001)
        return pictures

    def drain(self, buffer):
        self.xdamage.XDamageSubtract(self.dpy, self.damage, 0, 0)
        self.x11.XSync(self.dpy, 0)
        while self.x11.XPending(self.dpy):
            self.x11.XNextEvent(self.dpy, buffer)
        self.xdamage.XDamageSubtract(self.dpy, self.damage, 0, 0)

    def close(self):
        self.xdamage.XDamageDestroy(self.dpy, self.damage)
        self.x11.XCloseDisplay(self.dpy)


class Game:
    """The game binary with per-user and runtime folders of its own."""

    def __init__(self, binary, content, display=None):
        self.root = tempfile.mkdtemp(prefix="ge-bench-window-")
        for folder in ("data-home", "run", "home"):
            os.mkdir(os.path.join(self.root, folder))
        # The content through links, but the strings file, which the game may append to.
        data = os.path.join(self.root, "data")
        os.makedirs(os.path.join(data, "td"))
        for entry in os.listdir(content):
            if entry != "td":
                os.symlink(os.path.join(content, entry), os.path.join(data, entry))
        for entry in os.listdir(os.path.join(content, "td")):
            source, target = os.path.join(content, "td", entry), os.path.join(data, "td", entry)
            if entry == "strings_en.csv":
                shutil.copyfile(source, target)
            else:
                os.symlink(source, target)
        env = dict(os.environ, SDL_AUDIODRIVER="dummy", XDG_DATA_HOME=os.path.join(self.root, "data-home"),
                   XDG_RUNTIME_DIR=os.path.join(self.root, "run"), HOME=os.path.join(self.root, "home"))
        if display:
            env.update(DISPLAY=display, SDL_VIDEODRIVER="x11")
        else:
            env.pop("DISPLAY", None)
            env["SDL_VIDEODRIVER"] = "offscreen"
        self.errors = open(os.path.join(self.root, "stderr.txt"), "wb")
        self.process = subprocess.Popen([binary, "--data_path", data], env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=self.errors)
        self.pid = self.process.pid

    def alive(self):
        return self.process.poll() is None

    def check(self):
        if not self.alive():
            self.errors.flush()
            tail = open(os.path.join(self.root, "stderr.txt"), errors="replace").read().strip()[-200:]
            raise Failure(f"the game ended with status {self.process.returncode}: {tail}")

    def idle_cpu(self, seconds):
        """Percent of a core over `seconds`."""
        return self.busy(seconds, lambda s: time.sleep(s))[0]

    def busy(self, seconds, watch):
        """Percent of a core over `seconds`, while `watch(seconds)` runs, and what it returns."""
        self.check()
        before, start = cpu_seconds(self.pid), time.monotonic()
        seen = watch(seconds)
        self.check()
        return 100.0 * (cpu_seconds(self.pid) - before) / (time.monotonic() - start), seen

    def window(self, display):
        found = display.run("xdotool", "search", "--pid", str(self.pid))
        ids = found.stdout.split() if found.returncode == 0 else []
        if not ids:
            raise Failure("the game's window cannot be found")
        return int(ids[0])

    def close(self):
        if self.alive():
            self.process.send_signal(signal.SIGKILL)
        self.process.wait()
        self.errors.close()
        shutil.rmtree(self.root, ignore_errors=True)


def wait_for(display, game, places, shot, limit, click=None, share=0.85):
    """Waits until the screen looks as the headless run's picture `shot`, clicking
    `click` now and then when given."""
    end = time.monotonic() + limit
    while time.monotonic() < end:
        game.check()
        if display.likeness(places.shots[shot]) >= share:
            return
        if click:
            display.click(places.points[click])
        time.sleep(0.5)
    raise Failure(f"the screen did not show the {shot} within {limit} s")


def at_window(binary, content, places, seconds, play, shape, record, shots=None):
    width, height = (int(v) for v in shape.split("x"))
    display = Display(width, height)
    design = shape == f"{WIDTH}x{HEIGHT}"
    game = None
    try:
        game = Game(binary, content, display.name)
        # Unclicked, the splash slides run their course into the main menu.
        wait_for(display, game, places, "menu", 120)
        time.sleep(2)  # the menu's opening
        display.shot(shots, f"{shape}-menu")
        record("idle", f"CPU at the main menu, {shape}", game.idle_cpu(seconds), "%")
        if design:
            memory = memory_mb(game.pid)
            record("memory", f"VmRSS at the main menu, {shape}", memory["VmRSS"], "MB")
            record("memory", f"VmHWM at the main menu, {shape}", memory["VmHWM"], "MB")

        display.click(places.points["menu.play"])
        wait_for(display, game, places, "entry", 30, "menu.play")
        display.click(places.points["entry.ok"])
        wait_for(display, game, places, "episodes", 30)
        display.click(places.points["episodes.play"])
        wait_for(display, game, places, "levels", 30)
        time.sleep(2)  # the screen's opening
        display.shot(shots, f"{shape}-levels")
        record("idle", f"CPU at the level select, {shape}", game.idle_cpu(seconds), "%")
        display.click(places.points["levels.plate0"])
        wait_for(display, game, places, "unlock", 30)
        wait_for(display, game, places, "level", 60, "unlock.ok", 0.8)
        # The tutorial's tower on its spot, upgraded once, and the wave called: units walk.
        for place, pause in (("spot.tutorial", 1.0), ("ring.build", 2.5), ("spot.tutorial", 1.0),
                             ("ring.upgrade", 2.0), ("wave.hint", 2.0)):
            display.click(places.points[place])
            time.sleep(pause)
        pictures = Pictures(display, game.window(display))
        try:
            cpu, shown = game.busy(seconds, pictures.count)
        finally:
            pictures.close()
        display.shot(shots, f"{shape}-walking")
        record("level", f"CPU in level 1, units walking, {shape}", cpu, "%")
        # No picture at all (the level stood still) has no frame time.
        record("level", f"frame time in level 1, units walking, {shape}",
               1000.0 * seconds / shown if shown else float("nan"), "ms")
        if design:
            time.sleep(play)
            game.check()
            display.shot(shots, f"{shape}-level")
            memory = memory_mb(game.pid)
            record("memory", f"VmRSS in level 1 after {play:g} s, {shape}", memory["VmRSS"], "MB",
                   where_memory_goes(game.pid))
            record("memory", f"VmHWM in level 1 after {play:g} s, {shape}", memory["VmHWM"], "MB")
        display.click(places.points["hud.pause"])
        time.sleep(2)
        display.shot(shots, f"{shape}-paused")
        record("idle", f"CPU in level 1 paused, {shape}", game.idle_cpu(seconds), "%")
    finally:
        if game:
            game.close()
        display.close()


def headless(binary, content, seconds, record):
    game = Game(binary, content)
    try:
        # No input reaches the offscreen window: the splash slides (2.5 s each) run out.
        time.sleep(15)
        record("idle", "CPU at the main menu, headless", game.idle_cpu(seconds), "%")
        memory = memory_mb(game.pid)
        record("memory", "VmRSS at the main menu, headless", memory["VmRSS"], "MB")
        record("memory", "VmHWM at the main menu, headless", memory["VmHWM"], "MB")
    finally:
        game.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--places", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--play", type=float, default=60.0)
    parser.add_argument("--shots", help="a folder for pictures of the window at each figure")
    parser.add_argument("--shapes", default=",".join(SHAPES), help="the screens, WxH, comma-separated")
    parser.add_argument("subjects", nargs="+")
    args = parser.parse_args()
    figures, errors = [], []
    subjects = []
    for s in args.subjects:
        name, _, paths = s.partition("=")
        binary, _, content = paths.partition(":")
        subjects.append((name, binary, content))

    def save():
        with open(args.out, "w") as f:
            json.dump({"figures": figures, "errors": errors}, f, indent=1)

    for tool in ("Xvfb", "xdotool", "import"):
        if not shutil.which(tool):
            errors.append(f"window: {tool} is missing (scripts/setup.sh --tests installs it)")
    places = None
    if not errors:
        folder = tempfile.mkdtemp(prefix="ge-bench-places-")
        try:
            places = Places(args.places, folder)
        except (Failure, OSError, subprocess.TimeoutExpired) as e:
            errors.append(f"window: {e}")
    def shots_of(binary):
        if not args.shots:
            return None
        name = next(n for n, b, _ in subjects if b == binary)
        os.makedirs(os.path.join(args.shots, name), exist_ok=True)
        return os.path.join(args.shots, name)

    steps = [("headless", lambda b, c, rec: headless(b, c, args.seconds, rec))]
    for shape in (args.shapes.split(",") if places else []):
        steps.append((f"window {shape}",
                      lambda b, c, rec, shape=shape: at_window(b, c, places, args.seconds, args.play, shape, rec,
                                                               shots_of(b))))
    for step, run in steps:
        for name, binary, content in subjects:
            def record(family, what, value, unit, detail=None, name=name):
                figures.append({"family": family, "name": what, "subject": name, "value": round(value, 2),
                                "unit": unit, "load": load(), "detail": detail})
                save()
            print(f"== {step} ({name})", file=sys.stderr)
            try:
                run(binary, content, record)
            except (Failure, OSError, subprocess.TimeoutExpired, KeyError) as e:
                errors.append(f"{step} ({name}): {e}")
            save()
    save()


if __name__ == "__main__":
    main()
