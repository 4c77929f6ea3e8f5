#!/usr/bin/env python3
"""Counts the instructions of one frame of every transition under callgrind, for one build of
the plug-ins or several, and prints them as a table with each build's ratio to the first:

    bench/effects/count_instructions.py --build old=/path/to/old/plugins \
                                        --build new=build/linux/plugins

Each count comes from a process of its own (effects_bench --plugin=NAME): one plug-in, one frame
size, one format and one progress, warmed by three frames just before the counted frame (llvmpipe
compiles shader variants up to the third frame), with LP_NUM_THREADS=0 so that llvmpipe
rasterizes on the counting thread, and without Mesa's disk cache of shaders, whose writes would
land in the counted frame. Kaleido's frames alternate: llvmpipe compiles a shader variant again in
every second one (the fifth, the seventh, ...), so one counted frame leaves that compile out and
--frames 2 takes the mean of both. A build is a folder of plug-in libraries, handed to the bench as
KELDA_PLUGIN_DIR; without --build, this tree's build/linux/plugins. The counts do not move with
the load of the machine. Callgrind runs some fifty times slower than the frames themselves: the
default table takes hours per build, mostly Zizo's and Voda Vede's 1920 x 1080 frames.
"""

import argparse
import concurrent.futures
import glob
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PLUGINS = ["warp", "slice", "grunge", "page_peel", "split", "stretch_wipe", "dezarir",
           "lens_blur", "kaleido", "plateau_wipe", "dissolve"]
FORMATS = ["8-bit", "float"]
# The bench refuses a format the plug-in did not register: it then counts nothing.
FLOAT_ONLY = {"dissolve"}


def comma_list(text):
    return [item for item in text.split(",") if item]


def build_argument(text):
    label, sep, folder = text.partition("=")
    if not sep or not label or not folder:
        raise argparse.ArgumentTypeError("a build is LABEL=PLUGIN_FOLDER")
    return label, os.path.abspath(folder)


def count(bench, folder, plugin, size, fmt, progress, frames):
    """Instructions per frame of one run, or an error text."""
    with tempfile.TemporaryDirectory(prefix="count_instructions.") as scratch:
        out = os.path.join(scratch, "callgrind.out")
        env = dict(os.environ, LP_NUM_THREADS="0", MESA_SHADER_CACHE_DISABLE="true",
                   KELDA_PLUGIN_DIR=folder)
        command = ["valgrind", "--tool=callgrind", "--instr-atstart=no",
                   "--callgrind-out-file=" + out, bench, "--plugin=" + plugin,
                   "--frame=" + size, "--format=" + fmt, "--progress=" + progress,
                   "--frames=%d" % frames]
        run = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             text=True)
        label = "%s/%s x%d" % (plugin, fmt, frames)
        for path in glob.glob(out + ".*"):
            with open(path) as dump:
                text = dump.read()
            if not re.search(r"^desc: Trigger: Client Request: %s$" % re.escape(label), text,
                             re.M):
                continue
            totals = re.search(r"^totals: (\d+)", text, re.M)
            if totals:
                return int(totals.group(1)) / frames
        lines = (run.stderr + run.stdout).strip().splitlines()
        return "no count (exit %d): %s" % (run.returncode, " / ".join(lines[-3:]))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", action="append", type=build_argument, default=[],
                        metavar="LABEL=PLUGIN_FOLDER",
                        help="a build's plug-in folder; repeat for several (the first is the "
                             "ratios' base)")
    parser.add_argument("--plugins", type=comma_list, default=PLUGINS,
                        help="short names, comma-separated (default: every transition and "
                             "Dissolve; 'passthrough' for the engine's baseline)")
    parser.add_argument("--sizes", type=comma_list, default=["320x180", "1920x1080"])
    parser.add_argument("--progress", type=comma_list, default=["0.3", "0.7"])
    parser.add_argument("--formats", type=comma_list, default=FORMATS)
    parser.add_argument("--frames", type=int, default=1, help="counted frames per run")
    parser.add_argument("-j", "--jobs", type=int, default=3, help="runs at once")
    parser.add_argument("--bench", default=os.path.join(ROOT, "build/linux/bench/effects/"
                                                              "effects_bench"))
    args = parser.parse_args()
    builds = args.build or [("this", os.path.join(ROOT, "build/linux/plugins"))]
    for fmt in args.formats:
        if fmt not in FORMATS:
            parser.error("formats are %s" % ", ".join(FORMATS))

    rows = [(plugin, size, fmt, progress)
            for plugin in args.plugins for size in args.sizes for fmt in args.formats
            for progress in args.progress
            if not (fmt == "8-bit" and plugin in FLOAT_ONLY)]
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = {(row, label): pool.submit(count, args.bench, folder, *row, args.frames)
                   for row in rows for label, folder in builds}
        counts = {key: future.result() for key, future in futures.items()}

    labels = [label for label, _ in builds]
    base = labels[0]
    header = ["plug-in", "size", "format", "progress"] + ["%s (M)" % l for l in labels]
    header += ["%s/%s" % (l, base) for l in labels[1:]]
    table = [header]
    failures = []
    worst = {}
    for row in rows:
        line = list(row)
        values = [counts[(row, label)] for label in labels]
        for label, value in zip(labels, values):
            if isinstance(value, str):
                failures.append("%s %s: %s" % (label, " ".join(row), value))
                line.append("-")
            else:
                line.append("%.2f" % (value / 1e6))
        for label, value in zip(labels[1:], values[1:]):
            if isinstance(value, str) or isinstance(values[0], str):
                line.append("-")
                continue
            ratio = value / values[0]
            line.append("%.3f" % ratio)
            if ratio > worst.get(label, (0, None))[0]:
                worst[label] = (ratio, row)
        table.append(line)

    print("instructions per frame in millions, callgrind, LP_NUM_THREADS=0, one plug-in per "
          "process, %d counted frame(s) each" % args.frames)
    widths = [max(len(str(line[i])) for line in table) for i in range(len(header))]
    for line in table:
        print("  ".join(str(cell).ljust(w) if i < 4 else str(cell).rjust(w)
                        for i, (cell, w) in enumerate(zip(line, widths))))
    for label in labels[1:]:
        if label in worst:
            ratio, row = worst[label]
            print("largest %s/%s: %.3f (%s)" % (label, base, ratio, " ".join(row)))
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
