#!/usr/bin/python3
"""Smoke test of the Windows deliverables: the real DLLs driven by the Windows build of the
bundled host under Wine, on a fresh Wine prefix and a private Xvfb display that this script
starts and stops itself.

For every DLL:
- info: load, global setup and parameter setup; the PiPL (read from the DLL's resource through
  the real resource calls) and the parameter list print exactly as the Linux build's do.
- render: one 8-bit and one 32-bit float frame on the effect-API path, through real WGL contexts
  on Mesa, of the same two input clips; each must match the Linux build's render of the same
  frame (see MAX_DIFFERENCE and RMS_DIFFERENCE). The pass-through plug-in must show clip A
  exactly, so a frame from a failed context cannot pass as a match.
- GPU path without a CUDA driver: a render on a CUDA device fails as the Linux build's does
  when no CUDA driver can be loaded (Wine has none): the OpenGL plug-ins refuse the device, the
  Dissolve plug-in accepts it and fails each frame.
- marker files: global setup looks for them in Wine's known folders (roaming application data,
  then program data); Wine's file trace shows which paths were opened, and so whether a marker
  in the roaming folder was found.
- update check: the background check of global setup reaches a loopback HTTP server through the
  real WinHTTP with the plug-in's path and user agent, and a newer version shows the update
  button.
- whole files (the pass-through plug-in): a frame written over an earlier file replaces it and
  leaves nothing beside it; one that cannot be written names the file and the reason.
- names (the pass-through plug-in): a copy of the DLL in the current folder loads by its file
  name; a name that is neither a plug-in of the build nor a file is refused as such.
- cut copies (the pass-through plug-in): a copy of the DLL cut inside its headers, and one cut
  after its headers, inside its first section, are refused by the system's reason: the host
  exits 1 and does not crash.
- dialog: the system's message boxes of the plug-in's dialog are answered as --yes or --no says,
  printed as the Linux build prints them, and the command ends; Wine's dialog trace shows the
  button each box ended with.

And once for the host: its usage texts name the raw frame dumps it reads and writes, never PNG or
EXR; a file that is no DLL is refused by the system's reason, its inserts filled.

Prints one line per check and "N passed, N failed" at the end; exits 1 on any failure.
"""
import argparse
import http.server
import os
import re
import shutil
import struct
import subprocess
import sys
import threading
import time

WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver"

SIZE = (96, 54)
RENDERS = [("8u", [], 0.3), ("32f", ["--float"], 0.7)]
# Both builds render on Mesa's llvmpipe; the plug-ins' own float code is compiled by two
# compilers against two C libraries, which may differ in the last bit of a uniform. Allowed, per
# channel in units of one 8-bit level (1/255 for float frames): the largest difference, and the
# root mean square over the whole frame.
MAX_DIFFERENCE = 2.0
RMS_DIFFERENCE = 0.25

MARKERS = ["DISABLE_GPU.xml", "REALTIME_RENDER_FLAG.xml"]
MARKER_FOLDER = "Adobe\\Premiere Pro\\Orvane Plugin Data"
UPDATE_PATH = "/updates/NX4V3.ver"
# Plug-ins that differ from the collection: the Dissolve plug-in probes only the GPU marker and
# has its own version file.
EXCEPTIONS = {
    "AE_Kelda_Dissolve": {"markers": ["DISABLE_GPU.xml"], "update_path": "/updates/NX1V3.ver"},
}
REFERENCE_PLUGIN = "AE_Kelda_Passthrough"

# Each usage text of the Windows host (its arguments, its exit code, and what it names) says what
# this build does: it reads and writes raw frame dumps, and no PNG or EXR file. Asked for with
# --help, a usage is an answer on standard output (exit 0); after a usage error it goes to
# standard error (exit 2).
USAGES = [
    ([], 2, ["out.raw", "sheet.raw"]),
    (["--help"], 0, ["out.raw", "sheet.raw"]),
    (["render", "--help"], 0, ["render.raw", "raw frame dumps"]),
    (["sheet", "--help"], 0, ["sheet.raw", "raw frame dumps"]),
    (["graph", "--help"], 0, ["out.raw"]),
]
OTHER_FILE_KINDS = re.compile(r"png|exr", re.IGNORECASE)

# The dialog with each kind of box: the version the update server offers (a newer one asks Yes or
# No, an older one only tells), and the answer on the command line.
DIALOGS = [("9.9.9", "--yes"), ("9.9.9", "--no"), ("0.0.0", "--yes")]
# Yes to the update box opens the portal, on Windows in the system's browser: the dialogs here
# name no web page, so that none is opened.
NO_PORTAL = {"KELDA_UPDATE_PORTAL": "none"}
# A box left waiting on a user fails its check after this many seconds instead of blocking (a
# dialog takes a few); with every box of every DLL left waiting, the test still ends within its
# CTest time-out.
DIALOG_TIMEOUT = 30
BUTTONS = {1: "OK", 6: "Yes", 7: "No"}  # IDOK, IDYES, IDNO


class Report:
    def __init__(self):
        self.passed = self.failed = 0

    def check(self, ok, name, what, detail=""):
        shown = '' if ok or not detail else ': ' + detail
        print(f"{'ok  ' if ok else 'FAIL'} {name}: {what}{shown}", flush=True)
        if ok:
            self.passed += 1
        else:
            self.failed += 1
        return ok


class UpdateServer:
    """A loopback HTTP server that answers every version file with `reply` and records the
    requests."""

    def __init__(self):
        self.reply = b"0.0.0"
        self.requests = []
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                server.requests.append((self.path, self.headers.get("User-Agent")))
                self.send_response(200)
                self.send_header("Content-Length", str(len(server.reply)))
                self.end_headers()
                self.wfile.write(server.reply)

            def log_message(self, *args):
                pass

        class Server(http.server.ThreadingHTTPServer):
            def handle_error(self, request, client_address):
                pass  # a host process that ends drops its detached check's connection

        self.httpd = Server(("127.0.0.1", 0), Handler)
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    @property
    def address(self):
        return f"127.0.0.1:{self.httpd.server_address[1]}"

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class WineSession:
    """Xvfb on a free display and a fresh Wine prefix, both ended by close()."""

    def __init__(self, work, update_host):
        self.prefix = os.path.join(work, "prefix")
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "640x480x24", "-nolisten", "tcp"],
            pass_fds=[write_fd], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            display = f.readline().strip()
        if not display:
            raise RuntimeError("Xvfb did not start")
        self.env = dict(os.environ, WINEPREFIX=self.prefix, DISPLAY=f":{display}",
                        WINEDEBUG="-all", WINEARCH="win64",
                        # No Mono or Gecko installers, which would wait on a dialog.
                        WINEDLLOVERRIDES="mscoree=d;mshtml=d",
                        KELDA_UPDATE_HOST=update_host)
        subprocess.run([WINE, "wineboot", "--init"], env=self.env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
        subprocess.run([WINESERVER, "-w"], env=self.env, timeout=300)
        # One server for the whole session, and Wine's own background processes started with it,
        # their output discarded. Started by a checked wine process instead, they would inherit
        # its stderr, write into it and hold it open.
        for command in ([WINESERVER, "-p"], [WINE, "wineboot"]):
            subprocess.run(command, env=self.env, check=True, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=300)
        # The one profile that wineboot made besides Public is the user's, whatever Wine named it.
        profiles = [d for d in os.listdir(os.path.join(self.prefix, "drive_c", "users"))
                    if d != "Public"]
        if len(profiles) != 1:
            raise RuntimeError(f"wineboot made the profiles {profiles}")
        self.user = profiles[0]

    def drive_c(self, windows_path):
        assert windows_path.startswith("C:\\")
        return os.path.join(self.prefix, "drive_c", *windows_path[3:].split("\\"))

    def known_folders(self):
        return {"roaming": f"C:\\users\\{self.user}\\AppData\\Roaming",
                "program": "C:\\ProgramData"}

    def run(self, args, trace=None, extra_env=None, timeout=300, cwd=None):
        """`trace`: a channel of Wine's debug output to trace, on stderr. `cwd`: the program's
        current folder."""
        env = dict(self.env, **(extra_env or {}))
        if trace:
            env["WINEDEBUG"] = f"trace+{trace}"
        return subprocess.run([WINE] + args, env=env, capture_output=True, text=True,
                              errors="replace", timeout=timeout, cwd=cwd)

    def close(self):
        subprocess.run([WINESERVER, "-k"], env=self.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=60)
        self.xvfb.terminate()
        try:
            self.xvfb.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.xvfb.kill()


def windows_path(path):
    # Wine maps drive Z: to the root of the Unix file system.
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def write_clip(path, which, fmt):
    """A raw frame dump of an input clip: smooth ramps with hard edges, opaque, different for A
    and B."""
    width, height = SIZE
    rows = []
    for y in range(height):
        for x in range(width):
            u, v = (x + 0.5) / width, (y + 0.5) / height
            if which == 0:
                bgra = [u, v, 1.0 - u if (x // 12 + y // 9) % 2 else 0.2, 1.0]
            else:
                bgra = [0.9 - 0.8 * v, 0.5 if x < width // 3 else u * v, 0.3 + 0.6 * u, 1.0]
            rows.append(bgra)
    if fmt == "8u":
        data = bytes(int(round(c * 255)) for pixel in rows for c in pixel)
        code = 0x61726762
    else:
        data = b"".join(struct.pack("<4f", *pixel) for pixel in rows)
        code = 0x61724742
    with open(path, "wb") as f:
        f.write(b"KELDAFRM" + struct.pack("<III", width, height, code) + data)


def read_frame(path):
    """(width, height, format code, channel values in units of one 8-bit level)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"KELDAFRM":
        raise ValueError(f"{path}: not a raw frame dump")
    width, height, code = struct.unpack_from("<III", data, 8)
    pixels = data[20:]
    if code == 0x61724742:
        values = [v * 255.0 for v in struct.unpack(f"<{len(pixels) // 4}f", pixels)]
    else:
        values = [float(b) for b in pixels]
    return width, height, code, values


def is_error_frame(values):
    """The render engine's error frame is red (B 0, G 0, R full, A full) but for a yellow band
    and its label."""
    pixels = len(values) // 4
    red = sum(1 for i in range(0, len(values), 4) if values[i:i + 4] == [0.0, 0.0, 255.0, 255.0])
    return pixels > 0 and red > pixels // 2


def compare_frames(windows_file, linux_file):
    """(ok, text) for two frames within the tolerances; an error frame never passes."""
    try:
        w, l = read_frame(windows_file), read_frame(linux_file)
    except (OSError, ValueError) as error:
        return False, str(error)
    if w[:3] != l[:3] or len(w[3]) != len(l[3]):
        return False, f"header {w[:3]} against {l[:3]}"
    if is_error_frame(w[3]):
        return False, "an error frame"
    differences = [abs(a - b) for a, b in zip(w[3], l[3])]
    largest = max(differences)
    rms = (sum(d * d for d in differences) / len(differences)) ** 0.5
    text = "bit-exact" if w[3] == l[3] else f"largest difference {largest:.4g}, rms {rms:.4g}"
    if not any(w[3]):
        text += "; no pixel written"
    return largest <= MAX_DIFFERENCE and rms <= RMS_DIFFERENCE, text


def without_pipl_path(text):
    # The one line that names the library file, whose path differs between the builds.
    return [line for line in text.splitlines() if not line.startswith("PiPL ")]


def opened_markers(trace):
    """The marker paths that CreateFileW was asked to open, in order."""
    opened = []
    for line in trace.splitlines():
        start = line.find("trace:file:CreateFileW L\"")
        if start < 0 or "Orvane Plugin Data" not in line:
            continue
        path = line[start + len("trace:file:CreateFileW L\""):].split("\"", 1)[0]
        opened.append(path.replace("\\\\", "\\"))
    return opened


def expected_marker_opens(session, markers, roaming_has):
    """CreateFileW calls of global setup: each marker in the roaming folder, then in program data
    unless the roaming one opened."""
    folders = session.known_folders()
    opens = []
    for marker in markers:
        opens.append(f"{folders['roaming']}\\{MARKER_FOLDER}\\{marker}")
        if marker not in roaming_has:
            opens.append(f"{folders['program']}\\{MARKER_FOLDER}\\{marker}")
    return opens


class Bench:
    """What every check of one DLL works with."""

    def __init__(self, report, session, server, args, work, clips):
        self.report, self.session, self.server = report, session, server
        self.windows_host, self.linux_host = args.windows_host, args.linux_host
        self.work, self.clips = work, clips

    def linux(self, args, extra_env=None):
        env = dict(os.environ, KELDA_UPDATE_HOST=self.server.address, **(extra_env or {}))
        return subprocess.run([self.linux_host] + args, env=env, capture_output=True, text=True,
                              errors="replace", timeout=300)

    def windows(self, args, trace=None, extra_env=None, timeout=300, cwd=None):
        return self.session.run([self.windows_host] + args, trace=trace, extra_env=extra_env,
                                timeout=timeout, cwd=cwd)


def check_setup(bench, name, dll, linux_lib, markers):
    """Load, global setup and parameter setup, as `info` shows them on both builds; global
    setup's marker probe is traced."""
    bench.server.reply = b"0.0.0"  # no update: the button stays hidden whenever the check ends
    win = bench.windows(["info", windows_path(dll)], trace="file")
    lin = bench.linux(["info", linux_lib])
    bench.report.check(win.returncode == 0 and lin.returncode == 0, name,
                       "loads, global setup and parameter setup",
                       f"exit {win.returncode} (Linux {lin.returncode}) {win.stdout[-300:]}")
    win_lines, lin_lines = without_pipl_path(win.stdout), without_pipl_path(lin.stdout)
    first = next((i for i, (a, b) in enumerate(zip(win_lines, lin_lines)) if a != b),
                 min(len(win_lines), len(lin_lines)))
    listed = any(line.startswith("parameters (") for line in win_lines)
    bench.report.check(win_lines == lin_lines and listed, name,
                       "the PiPL from the resource and the parameters print as on Linux",
                       f"first difference at line {first}: "
                       f"{(win_lines + [''])[first]!r} against {(lin_lines + [''])[first]!r}")
    opened = opened_markers(win.stderr)
    bench.report.check(opened == expected_marker_opens(bench.session, markers, set()), name,
                       "no marker: both known folders are looked in", f"opened {opened}")


def check_markers(bench, name, dll, markers):
    """The first marker in the roaming folder, as a file and as a folder."""
    folders = bench.session.known_folders()
    roaming = bench.session.drive_c(f"{folders['roaming']}\\{MARKER_FOLDER}")
    os.makedirs(roaming, exist_ok=True)
    marker = os.path.join(roaming, markers[0])
    for as_file in (True, False):
        if as_file:
            open(marker, "w").close()
        else:
            os.makedirs(marker)
        traced = bench.windows(["info", windows_path(dll)], trace="file")
        opened = opened_markers(traced.stderr)
        expected = expected_marker_opens(bench.session, markers, {markers[0]} if as_file else set())
        what = (f"{markers[0]} in the roaming folder is found there" if as_file
                else f"a folder named {markers[0]} counts as no marker")
        bench.report.check(traced.returncode == 0 and opened == expected, name, what,
                           f"opened {opened}")
        if as_file:
            os.remove(marker)
        else:
            os.rmdir(marker)


def check_renders(bench, name, dll, linux_lib):
    """The same frames rendered by both builds from the same clips."""
    for fmt, options, progress in RENDERS:
        clip_a, clip_b = bench.clips[fmt]
        out_win = os.path.join(bench.work, f"{name}_{fmt}_windows.raw")
        out_lin = os.path.join(bench.work, f"{name}_{fmt}_linux.raw")
        frame = ["--progress", str(progress)] + options
        win = bench.windows(["render", windows_path(dll), "--a", windows_path(clip_a),
                             "--b", windows_path(clip_b), "--out", windows_path(out_win)] + frame)
        lin = bench.linux(["render", linux_lib, "--a", clip_a, "--b", clip_b, "--out", out_lin] +
                          frame)
        if lin.returncode != 0:
            bench.report.check(win.returncode == lin.returncode, name,
                               f"{fmt} render fails as on Linux",
                               f"exit {win.returncode} {win.stderr[-300:]}")
            continue
        ok, text = (compare_frames(out_win, out_lin) if win.returncode == 0
                    else (False, f"exit {win.returncode} {win.stderr[-300:]}"))
        bench.report.check(ok, name, f"{fmt} frame at progress {progress} matches Linux ({text})")
        if name == REFERENCE_PLUGIN and win.returncode == 0:
            shows_a, text = compare_frames(out_win, clip_a)
            bench.report.check(shows_a and text.startswith("bit-exact"), name,
                               f"{fmt} frame is clip A unchanged", text)


def check_whole_writes(bench, name, dll):
    """The Windows build's own way of putting a written file in place: over an earlier file, into
    a folder that is not there, and over a folder, which stops the render before its frame."""
    clip_a, clip_b = bench.clips["8u"]
    folder = os.path.join(bench.work, "whole_writes")
    os.makedirs(folder)
    out = os.path.join(folder, "frame.raw")
    with open(out, "wb") as f:
        f.write(b"an earlier frame")
    for target in (out, os.path.join(folder, "missing", "frame.raw")):
        win = bench.windows(["render", windows_path(dll), "--a", windows_path(clip_a),
                             "--b", windows_path(clip_b), "--out", windows_path(target)])
        if target == out:
            shows_a, text = (compare_frames(out, clip_a) if win.returncode == 0
                             else (False, f"exit {win.returncode} {win.stderr[-300:]}"))
            bench.report.check(shows_a and sorted(os.listdir(folder)) == ["frame.raw"], name,
                               "a frame written over an earlier file replaces it, and only it",
                               f"{text}; the folder holds {sorted(os.listdir(folder))}")
        else:
            bench.report.check(win.returncode == 1 and f"{windows_path(target)}: " in win.stderr,
                               name, "a frame that cannot be written names its file",
                               f"exit {win.returncode} {win.stderr[-300:]}")
    taken = os.path.join(folder, "folder.raw")
    os.makedirs(taken)
    win = bench.windows(["render", windows_path(dll), "--out", windows_path(taken)])
    bench.report.check(win.returncode == 1 and
                       f"kelda-host: {windows_path(taken)}: " in win.stderr and
                       "[1/" not in win.stderr and os.listdir(taken) == [], name,
                       "an output name that is a folder stops the render before its frame",
                       f"exit {win.returncode} {win.stderr[-300:]}")


def check_cuda_without_driver(bench, name, dll, linux_lib):
    """One frame on the GPU path of a CUDA device, with no CUDA driver on either side."""
    out_win = os.path.join(bench.work, f"{name}_cuda_windows.raw")
    out_lin = os.path.join(bench.work, f"{name}_cuda_linux.raw")
    frame = ["--path", "gpu-cuda", "--progress", "0.5"]
    win = bench.windows(["render", windows_path(dll), "--out", windows_path(out_win)] + frame)
    lin = bench.linux(["render", linux_lib, "--out", out_lin] + frame,
                      {"KELDA_CUDA_DRIVER": "libkelda-no-such-driver.so"})
    # The Linux build goes on to say why the driver the variable names cannot be loaded; the
    # Windows build, which names none, says the failure alone.
    lin_failure = re.sub(r"; KELDA_CUDA_DRIVER names .*", "", lin.stderr.strip())
    bench.report.check(lin.returncode != 0 and win.returncode == lin.returncode and
                       win.stderr.strip() == lin_failure and not os.path.exists(out_win),
                       name, "a CUDA render fails as on Linux without a CUDA driver",
                       f"exit {win.returncode} {win.stderr.strip()[-300:]!r} against Linux's "
                       f"{lin.returncode} {lin_failure[-300:]!r}")


def check_update(bench, name, dll, path):
    """Global setup's background check, through WinHTTP to the loopback server."""
    bench.server.reply = b"9.9.9"
    bench.server.requests.clear()
    win = bench.windows(["update", windows_path(dll), "--wait", "60"])
    bench.report.check(win.returncode == 0 and "update available" in win.stdout, name,
                       "a newer version on the loopback server shows the update button",
                       f"exit {win.returncode}: {win.stdout.strip()} {win.stderr[-300:]}")
    requests = bench.server.requests
    bench.report.check(bool(requests) and all(r == (path, "WinHTTP/1.0") for r in requests), name,
                       f"update requests are GET {path} from WinHTTP/1.0", f"{requests}")


def check_dialog(bench, name, dll, linux_lib):
    """The dialog's message boxes, answered from the command line as on Linux."""
    for offered, answer in DIALOGS:
        bench.server.reply = offered.encode()
        lin = bench.linux(["dialog", linux_lib, answer], NO_PORTAL)
        linux_answers = [line[3:] for line in lin.stdout.splitlines() if line.startswith("-> ")]
        what = f"dialog {answer} with {offered} on the server ends, its box answered as on Linux"
        try:
            win = bench.windows(["dialog", windows_path(dll), answer], trace="dialog",
                                extra_env=NO_PORTAL, timeout=DIALOG_TIMEOUT)
        except subprocess.TimeoutExpired:
            bench.report.check(False, name, what, f"still running after {DIALOG_TIMEOUT} s")
            continue
        ended = [BUTTONS.get(int(code), code) for code in
                 re.findall(r"trace:dialog:EndDialog \S+ (-?\d+)", win.stderr)]
        bench.report.check(win.returncode == lin.returncode == 0 and bool(linux_answers) and
                           win.stdout == lin.stdout and ended == linux_answers, name, what,
                           f"exit {win.returncode} (Linux {lin.returncode}), boxes ended with "
                           f"{ended} against Linux's {linux_answers}, printed {win.stdout!r} "
                           f"against {lin.stdout!r}")


def check_found_by_name(bench, name, dll):
    """A DLL in the current folder is loaded by its file name, as that file; a name that is
    neither one of the build's plug-ins nor a file there is refused as such."""
    folder = os.path.join(bench.work, "by_name")
    os.makedirs(folder, exist_ok=True)
    shutil.copy(dll, os.path.join(folder, "mine.dll"))
    win = bench.windows(["info", "mine.dll"], cwd=folder)
    bench.report.check(win.returncode == 0 and "parameters (" in win.stdout, name,
                       "a copy in the current folder loads by its file name",
                       f"exit {win.returncode} {win.stderr.strip()!r}")
    win = bench.windows(["info", "nosuch"], cwd=folder)
    bench.report.check(win.returncode == 1 and
                       "kelda-host: nosuch: no plug-in of this build has that name, and there "
                       "is no such file" in win.stderr, name,
                       "a name that is no plug-in and no file is refused as such",
                       f"exit {win.returncode} {win.stderr.strip()!r}")


def pe_layout(data):
    """(end of the optional header, start and size of the first section's bytes) of a PE file."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    optional_size = struct.unpack_from("<H", data, pe + 20)[0]
    optional_end = pe + 24 + optional_size  # "PE\0\0" and the 20-byte file header before it
    raw_size, raw_start = struct.unpack_from("<II", data, optional_end + 16)
    return optional_end, raw_start, raw_size


def check_cut_short(bench, name, dll):
    """Copies of the DLL cut short, as an interrupted copy or download leaves one, are refused by
    the system's reason, never loaded nor crashed on."""
    with open(dll, "rb") as f:
        data = f.read()
    optional_end, raw_start, raw_size = pe_layout(data)
    folder = os.path.join(bench.work, "cut_short")
    os.makedirs(folder, exist_ok=True)
    cuts = [("inside its headers", optional_end - 16),
            ("after its headers, inside its first section", raw_start + raw_size // 2)]
    for where, length in cuts:
        cut = os.path.join(folder, f"cut_{length}.dll")
        with open(cut, "wb") as f:
            f.write(data[:length])
        win = bench.windows(["info", windows_path(cut)])
        refused = re.search(rf"^kelda-host: {re.escape(windows_path(cut))}: error \d+ \([^%]+\)$",
                            win.stderr, re.MULTILINE)
        bench.report.check(win.returncode == 1 and refused is not None, name,
                           f"a copy cut {where} ({length} bytes) is refused by the system's reason",
                           f"exit {win.returncode} {win.stderr.strip()[-300:]!r}")


def check_host_texts(bench):
    """What the host itself says: its usage texts, and the system's reason for a file that is
    no DLL."""
    for args, code, named in USAGES:
        win = bench.windows(args)
        usage = win.stdout if code == 0 else win.stderr
        others = [line for line in usage.splitlines() if OTHER_FILE_KINDS.search(line)]
        bench.report.check(win.returncode == code and all(n in usage for n in named) and
                           not others, "kelda-host.exe",
                           f"{' '.join(['usage'] + args)} names {', '.join(named)} and no other "
                           f"kind of file, exit {code}", f"exit {win.returncode}; {others or usage!r}")
    not_a_dll = os.path.join(bench.work, "not_a_library.dll")
    with open(not_a_dll, "w") as f:
        f.write("text, not a library\n")
    win = bench.windows(["info", windows_path(not_a_dll)])
    bench.report.check(win.returncode == 1 and
                       f"{windows_path(not_a_dll)}: error 193 (" in win.stderr and
                       not re.search(r"%\d", win.stderr), "kelda-host.exe",
                       "a file that is no DLL is refused by the system's reason, its inserts "
                       "filled", f"exit {win.returncode} {win.stderr.strip()!r}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--windows-host", required=True, help="kelda-host.exe")
    parser.add_argument("--linux-host", required=True, help="the Linux build's kelda-host")
    parser.add_argument("--linux-plugins", required=True, help="the Linux build's plug-in folder")
    parser.add_argument("--work", required=True, help="a folder for the prefix and the frames")
    parser.add_argument("dlls", nargs="+")
    args = parser.parse_args()

    for needed in (args.windows_host, args.linux_host):
        if not os.path.isfile(needed):
            sys.exit(f"wine_smoke: {needed} is missing; build it first")
    work = args.work
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    args.windows_host = windows_path(args.windows_host)

    clips = {}
    for fmt, _, _ in RENDERS:
        clips[fmt] = [os.path.join(work, f"clip_{which}_{fmt}.raw") for which in "AB"]
        for which, path in enumerate(clips[fmt]):
            write_clip(path, which, fmt)

    report = Report()
    server = UpdateServer()
    started = time.monotonic()
    session = WineSession(work, server.address)
    bench = Bench(report, session, server, args, work, clips)
    try:
        check_host_texts(bench)
        for dll in args.dlls:
            name = os.path.splitext(os.path.basename(dll))[0]
            rules = EXCEPTIONS.get(name, {})
            markers = rules.get("markers", MARKERS)
            linux_lib = os.path.join(args.linux_plugins, name + ".so")
            if not report.check(os.path.isfile(linux_lib), name, "the Linux build has it too",
                                linux_lib):
                continue
            check_setup(bench, name, dll, linux_lib, markers)
            check_markers(bench, name, dll, markers)
            check_renders(bench, name, dll, linux_lib)
            if name == REFERENCE_PLUGIN:
                check_whole_writes(bench, name, dll)
                check_found_by_name(bench, name, dll)
                check_cut_short(bench, name, dll)
            check_cuda_without_driver(bench, name, dll, linux_lib)
            check_update(bench, name, dll, rules.get("update_path", UPDATE_PATH))
            if name != REFERENCE_PLUGIN:  # it has no dialog
                check_dialog(bench, name, dll, linux_lib)
    finally:
        session.close()
        server.close()
    print(f"wine smoke test: {len(args.dlls)} DLLs in {time.monotonic() - started:.0f} s")
    print(f"{report.passed} passed, {report.failed} failed")
    return 1 if report.failed or not report.passed else 0


if __name__ == "__main__":
    sys.exit(main())
