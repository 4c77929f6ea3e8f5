#!/usr/bin/env python3
"""Renders a table of settings of every transition on every render path and prints one hash of
the pixels per frame, so that two builds of the tree can be compared frame by frame:

    tools/render_hashes.py > before.txt      # ... change the code, rebuild ...
    tools/render_hashes.py > after.txt && diff before.txt after.txt

Each line is "<effect> <row> <path> <progress> <hash>", or "... error <code>" for a frame whose
render failed. The paths are the effect API in 8-bit and float frames and the GPU path on the
test CUDA device and on OpenCL, in 16-bit and 32-bit frames. The rows leave the defaults: every
item of every popup at least once, points off centre, colours that are not grey, checkboxes
flipped, pixel aspects other than 1, field rendering and missing clips. The hash is kelda-host's
(render --hash): it covers the pixels only, whatever the output files look like.
"""

import argparse
import concurrent.futures
import os
import subprocess
import sys

SIZE = "128x72"  # points below are in pixels of this frame; its centre is (64, 36)
# Not only the ends and the middle; 0.173 and 0.831 are odd frames of the 1000-frame
# transition, where Dezarir shows clip A.
PROGRESS = "0,0.173,0.5,0.831,1"

PATHS = {
    "ae8": [],
    "ae32": ["--float"],
    "cuda16": ["--path", "gpu-cuda"],
    "cuda32": ["--path", "gpu-cuda", "--float"],
    "opencl16": ["--path", "gpu-opencl"],
    "opencl32": ["--path", "gpu-opencl", "--float"],
}

# Per effect, one row per line: kelda-host render options and "<name>=<value>" assignments.
ASPECT_WIDE = ["--aspect", "4:3"]
ASPECT_NARROW = ["--aspect", "10:11"]
FIELD = ["--field"]
NO_A = ["--missing", "a"]
NO_B = ["--missing", "b"]

ROWS = {
    "warp": [
        [],
        ["Preset=Preset 1", "Type=Bounce", "Bounces=4.5", "Initial Velocity=30",
         "Elasticity=25", "Edge Behavior=Repeat", "Continuous Motion Controls/Move=20,-10",
         "Pivot Point=40,50", "Continuous Motion Controls/Rotation=33.5"] + ASPECT_WIDE,
        ["Preset=Preset 2", "Type=Overshoot", "Frequency=5", "Amplitude=45", "Decay=60",
         "Prevent Undershoot=on", "Edge Behavior=Repeat Edge Pixels",
         "Timed Motion Controls/Move=-15,8", "Timed Motion Controls/Scale=-250",
         "Timed Motion Controls/Rotation=-40", "Flip X=7", "Flip Y=-12", "Start=10",
         "End=85"] + ASPECT_NARROW,
        ["Preset=Preset 3", "Type=Bezier", "Ease In=10", "Ease Out=70",
         "Edge Behavior=Checkerboard", "Enable Motion Blur=off",
         "Continuous Motion Controls/Scale=-300"] + ASPECT_WIDE,
        ["Preset=Preset 4", "Edge Behavior=Transparent", "Motion Blur=15", "Dissolve Time=70",
         "Dissolve Center=80"] + FIELD,
        ["Preset=Preset 5", "Motion Blur=100"] + NO_B,
        ["Preset=Preset 6", "Pivot Point=100,20"] + NO_A + ASPECT_WIDE,
        ["Preset=Preset 7", "Type=Overshoot", "Continuous Motion Controls/Move=-30,12"],
    ],
    "slice": [
        [],
        ["Slices=12", "Angle=25", "Horizontal=off", "Random=on", "Seed=77",
         "Burn Color=#ff8020"] + ASPECT_WIDE,
        ["Slices=3.5", "Angle=-60", "Start Center=30", "End Center=70", "Delay=40",
         "Burn Width=35", "Burn White=10", "Enable Motion Blur=off", "Start=10",
         "End=85"] + ASPECT_NARROW,
        ["Burn Color=#20c040", "Motion Blur=90"] + NO_B,
        ["Random=on", "Seed=500", "Burn Amount=60"] + NO_A + FIELD,
    ],
    "grunge": [
        [],
        ["Color=#e03010", "Colorize=80", "Seed=123", "Wiggle X=20", "Wiggle Y=3", "Roll=2",
         "Wiggle Scale=30"] + ASPECT_WIDE,
        ["Strobe=3", "Color=#1050f0", "Dissolve Time=0", "Vignette=60", "Flash Intensity=90",
         "Detail=20", "Color Zodovi=90", "Start=10", "End=85"] + ASPECT_NARROW,
        ["Strobe=2.5", "Color=#30c050"] + NO_A,
        ["Dirt=10", "Scratches=95", "Roll=-3"] + NO_B + FIELD,
    ],
    "page_peel": [
        [],
        ["Mode=Reverse Peel", "Back Side=Outgoing Clip", "Color=#ff2040",
         "Colorize=70"] + ASPECT_WIDE,
        ["Radius=55", "Angle=120", "Animation Angle=-30", "Lighting=80", "Shadow=60",
         "Opacity=70", "Desaturate=50", "Enable Motion Blur=off", "Color=#30a0ff", "Start=10",
         "End=85"] + ASPECT_NARROW,
        ["Mode=Reverse Peel", "Color=#40e060", "Colorize=60"] + NO_A,
        ["Back Side=Outgoing Clip", "Motion Blur=70"] + NO_B + FIELD,
    ],
    "split": [
        [],
        ["Mode=Close", "Edge Behavior=Transparent", "Split Point=40,25",
         "Angle=30"] + ASPECT_WIDE,
        ["Simple Ease=70", "Stop=5", "Drive=60", "Stretch=20", "Scale=350", "Move=-100",
         "Enable Motion Blur=off", "Split Point=90,50", "Start=10", "End=85"] + ASPECT_NARROW,
        ["Mode=Close", "Split Point=20,60"] + NO_A,
        ["Motion Blur=30"] + NO_B + FIELD,
    ],
    "stretch_wipe": [
        [],
        ["Angle=35", "Edge Behavior=Repeat Edge Pixels", "Stretch Clip A=off"] + ASPECT_WIDE,
        ["Angle=-120", "Edge Behavior=Transparent", "Stretch Clip B=off", "Stretch=70",
         "Exposure=60", "Enable Motion Blur=off", "Start=10", "End=85"] + ASPECT_NARROW,
        ["Motion Blur=20", "Angle=80"] + NO_A,
        ["Angle=200"] + NO_B + FIELD,
    ],
    "dezarir": [
        [],
        ["Limit Dezarirs=off", "Seed=42", "Position Offset=20,-8", "Scale X=150",
         "Uniform Scale=off", "Scale Y=220", "Rotation=30", "Anchor=40,30",
         "Flip Horizontal=on", "Desaturate=40", "Contrast=30", "RGB Split=50", "Colorize=60",
         "Color=#ff4010", "Edge Behavior=Repeat"] + ASPECT_WIDE,
        ["Dezarir Count=5000", "Strobe=3", "Flip Vertical=on", "Grain=50",
         "Vertical Scanlines=60", "Vertical Scanline Count=40", "Horizontal Scanlines=40",
         "Horizontal Scanline Count=25", "Hue Variation=90", "Colorize=50", "Color=#10e060",
         "Edge Behavior=Repeat Edge Pixels", "Start=10", "End=85"] + ASPECT_NARROW,
        ["Limit Dezarirs=off", "Edge Behavior=Transparent", "Scale X=300", "Rotation=-75",
         "Colorize=80", "Color=#2040ff", "Anchor=100,50"] + NO_B,
        ["Limit Dezarirs=off", "Strobe=2", "Position Offset=-10,12"] + NO_A + FIELD,
    ],
    "lens_blur": [
        [],
        ["Blur=60", "Iris Blades=7", "Iris Roundness=70", "Rotation=15", "Edge Behavior=Repeat",
         "RGB Split=70"] + ASPECT_WIDE,
        ["Iris Blades=3.5", "Diffraction Rings=0", "Highlights=20", "Dissolve Time=0",
         "Edge Behavior=Repeat Edge Pixels", "Start=10", "End=85"] + ASPECT_NARROW,
        ["Edge Behavior=Transparent", "RGB Split=100"] + NO_A,
        ["Rotation=-100", "Blur=90"] + NO_B + FIELD,
    ],
    "kaleido": [
        [],
        ["Segments=8", "Motion=None", "Inner Zoom Center=30,20"] + ASPECT_WIDE,
        ["Segments=12", "Motion=Top Right", "Zoom=2500", "Inner Zoom=1500", "Zoom Time=60",
         "Rotation=2", "Rotation Angle=30", "Inner Rotation=-2", "Rotation Time=40",
         "Start=10", "End=85"] + ASPECT_NARROW,
        ["Segments=20", "Motion=Top Left", "Wipe Angle=45", "Wipe Feather=60", "Wipe Time=20",
         "Motion Time=80", "Enable Motion Blur=off"],
        ["Segments=24", "Motion=Bottom Right", "Motion Blur=60"] + NO_A,
        ["Segments=28", "Rotation=1", "Inner Zoom Center=100,60"] + NO_B + FIELD,
    ],
    "plateau_wipe": [
        [],
        ["Colorize=70", "Color=#ff6010", "Angle=-20", "Animation Angle=60"] + ASPECT_WIDE,
        ["Lift Clip A=30", "Lift Clip B=90", "Wipe Feather=5", "Desaturate=60", "Contrast=40",
         "Enable Motion Blur=off", "Colorize=40", "Color=#2080ff", "Start=10",
         "End=85"] + ASPECT_NARROW,
        ["Colorize=50", "Color=#40ff40"] + NO_A,
        ["Motion Blur=100"] + NO_B + FIELD,
    ],
    # Ease is hidden and read by nothing; each of its 21 items gets one row all the same.
    "dissolve": [
        ["Ease=%d" % (k + 1), "Type=%s" % ("Film Dissolve" if k % 2 else "Cross Dissolve"),
         "Ease In=%d" % (5 * k % 100), "Ease Out=%d" % (100 - 4 * k)]
        + ([["Start=10", "End=85"], ASPECT_WIDE, NO_A, NO_B, FIELD, []][k % 6])
        for k in range(21)
    ],
}


def render(host, effect, row, path):
    """One kelda-host run: the row's frames on one path, as output lines."""
    command = [host, "render", effect, "--size", SIZE, "--progress", PROGRESS, "--hash"]
    command += PATHS[path] + ROWS[effect][row]
    result = subprocess.run(command, capture_output=True, text=True)
    lines = result.stdout.splitlines()
    if len(lines) != PROGRESS.count(",") + 1:
        sys.exit("render_hashes: %s printed no hash per frame:\n%s" %
                 (" ".join(command), result.stderr))
    return ["%s r%d %s %s" % (effect, row, path, line) for line in lines]


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--host", default=os.path.join(root, "build/linux/host/kelda-host"),
                        help="the kelda-host of the build to hash")
    parser.add_argument("-j", "--jobs", type=int, default=4, help="renders run at once")
    parser.add_argument("effects", nargs="*", help="only these effects (default: all)")
    args = parser.parse_args()
    # The update check of each run fails at once instead of looking for a server.
    os.environ["KELDA_UPDATE_HOST"] = "127.0.0.1:9"

    runs = [(effect, row, path) for effect in (args.effects or ROWS)
            for row in range(len(ROWS[effect])) for path in PATHS]
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for lines in pool.map(lambda run: render(args.host, *run), runs):
            print("\n".join(lines))


if __name__ == "__main__":
    main()
