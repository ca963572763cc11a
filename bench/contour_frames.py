#!/usr/bin/env python3
"""Frame time of the real program with contour lines off and on, paired in one run.

Generates a plate with qdgen (default 1000 x 1000 elements), starts its own
Xvfb, runs teldra on two cores (taskset) with llvmpipe on two threads and its
frame log (TELDRA_FRAME_LOG) on, loads the plate through the console, and then presses
keys with xdotool: "z" (no action, one redraw) for the frames, "C" to switch
the lines. Rounds alternate off and on; every frame is waited for before the
next key. Prints the median frame of each state, their ratio, and the frame
right after the first "C" (the one that extracts the lines).

usage: contour_frames.py BUILD_DIR [--nx N] [--ny N] [--frames K] [--rounds R] [--key KEYSYM]
(--key: a colour key pressed first, for example numbersign for stress xy)
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def wait_for(predicate, timeout, what):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    sys.exit(f"contour_frames: timed out waiting for {what}")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--nx", type=int, default=1000)
    ap.add_argument("--ny", type=int, default=1000)
    ap.add_argument("--frames", type=int, default=5)
    ap.add_argument("--rounds", type=int, default=4)
    ap.add_argument("--cores", default="0,1")
    ap.add_argument("--display", default=":187")
    ap.add_argument("--key", default=None)
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    work = tempfile.mkdtemp(prefix="contour_frames.")
    log = os.path.join(work, "frames.log")
    env = dict(os.environ, DISPLAY=args.display, LP_NUM_THREADS="2", TELDRA_FRAME_LOG=log)
    xvfb = prog = None
    try:
        subprocess.run([os.path.join(build, "tools", "qdgen"), "--nx", str(args.nx), "--ny", str(args.ny), "plate"],
                       cwd=work, check=True)
        xvfb = subprocess.Popen(["Xvfb", args.display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        sock = "/tmp/.X11-unix/X" + args.display.lstrip(":")
        wait_for(lambda: os.path.exists(sock), 10, "Xvfb")
        out = open(os.path.join(work, "console.txt"), "w")
        prog = subprocess.Popen(["taskset", "-c", args.cores, os.path.join(build, "teldra")], cwd=work, env=env,
                                stdin=subprocess.PIPE, stdout=out, stderr=subprocess.STDOUT)
        prog.stdin.write(b"plate\n")
        prog.stdin.flush()

        def xdo(*a):
            return subprocess.run(["xdotool", *a], env=env, capture_output=True, text=True, timeout=30)

        def mesh_window():
            r = xdo("search", "--name", "^TELDRA$")
            return r.stdout.split()[0] if r.returncode == 0 and r.stdout.strip() else None

        win = wait_for(mesh_window, 600, "the mesh window")

        def frames():
            if not os.path.exists(log):
                return []
            with open(log) as f:
                # "frame N ms T at S", mesh-window frames only
                return [float(p[3]) for p in (line.split() for line in f) if len(p) >= 4 and p[0] == "frame"]

        wait_for(lambda: len(frames()) >= 1, 600, "the first frame")
        time.sleep(1.0)
        xdo("windowfocus", "--sync", win)

        def press(key):
            n = len(frames())
            xdo("key", "--window", "0", key)
            wait_for(lambda: len(frames()) > n, 300, f"the frame after {key}")
            time.sleep(0.05)
            return frames()[-1]

        if args.key:
            press(args.key)
        times = {"off": [], "on": []}
        first_on = None
        for r in range(args.rounds):
            for state in ("off", "on"):
                if state == "on":
                    t = press("C")
                    if first_on is None:
                        first_on = t
                for _ in range(args.frames):
                    times[state].append(press("z"))
                if state == "on":
                    press("C")
        off, on = statistics.median(times["off"]), statistics.median(times["on"])
        colour = f"key {args.key}" if args.key else "strain xx"
        print(f"elements {args.nx * args.ny}, cores {args.cores}, LP_NUM_THREADS=2, window 320 x 320, {colour}")
        print(f"frames per state {len(times['off'])} (rounds {args.rounds} x {args.frames}, alternating)")
        print(f"lines off: median {off:.1f} ms  (min {min(times['off']):.1f}, max {max(times['off']):.1f})")
        print(f"lines on:  median {on:.1f} ms  (min {min(times['on']):.1f}, max {max(times['on']):.1f})")
        print(f"increase:  {100.0 * (on - off) / off:+.1f} %")
        print(f"first frame after C (extracts the lines): {first_on:.1f} ms")
        xdo("key", "--window", "0", "Escape")
        prog.wait(timeout=60)
        prog = None
    finally:
        if prog is not None:
            prog.kill()
            prog.wait()
        if xvfb is not None:
            xvfb.terminate()
            xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
