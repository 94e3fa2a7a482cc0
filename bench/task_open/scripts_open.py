#!/usr/bin/env python3
"""Opening a task whose script folder holds many scripts that are not run, by the host program of
each build given, side by side: 2,000 scripts of 4 KB and 100 of 1 MB (in "proc"), beside the
same task with no such scripts. Each program opens the task from its local folder OPENS times
(InitPluginTaskDir, whose open script runs); the CPU time of one opening is the program's CPU
time over OPENS openings less that over one, divided by OPENS - 1. The builds run in turn in
each round (interleaved) and the medians of the rounds are printed, with the programs' peak
memory. Each run has a root folder of its own, removed at the end.

  bench/task_open/scripts_open.py NAME=BUILD_DIR ... [--rounds N] [--opens N]

e.g. bench/task_open/scripts_open.py old=/work/base-e325f10f/build new=build
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SHAPES = {"none": (0, 0), "2000x4KB": (2000, 4096), "100x1MB": (100, 1 << 20)}
# The open script leaves a mark in the task's folder: the scripts were read and one ran.
OPEN_SCRIPT = "procedure onAfterOpen;\r\nbegin\r\n  str2file('x', 'C:\\tasks\\bench.NRP\\opened.txt');\r\nend;\r\n\r\nbegin\r\nend.\r\n"


def make_task(root, count, size):
    task = os.path.join(root, "c", "tasks", "bench.NRP")
    shutil.copytree(os.path.join(SOURCE, "tests", "fixtures", "road"), task)
    os.makedirs(os.path.join(task, "_script", "event"))
    with open(os.path.join(task, "_script", "event", "onOpenTask.spt"), "w", newline="") as out:
        out.write(OPEN_SCRIPT)
    proc = os.path.join(task, "_script", "proc")
    os.makedirs(proc)
    line = "{ " + "x" * 60 + " }\r\n"
    body = (line * (size // len(line) + 1))[:size]
    for i in range(count):
        with open(os.path.join(proc, "p%04d.spt" % i), "w", newline="") as out:
            out.write(body)


def run(build, root, opens):
    mark = os.path.join(root, "c", "tasks", "bench.NRP", "opened.txt")
    if os.path.exists(mark):
        os.remove(mark)
    commands = os.path.join(root, "commands.txt")
    with open(commands, "w") as out:
        out.write("setprogress null\n")
        for _ in range(opens):
            out.write("InitPluginTaskDir taskdir=C:\\tasks\\bench.NRP;bbq=202405--;userid=U1;btype=0;upid=\n")
        out.write("GetObjInfo objtype=report;objname=JB;ppt=caption\n")
    env = dict(os.environ, TALLYWEIR_ROOT=root)
    program = os.path.join(build, "apps", "tallyweir", "tallyweir")
    with open(os.path.join(root, "output.txt"), "w") as output:
        child = subprocess.Popen([program, "--commands", commands], env=env, stdout=output, stderr=subprocess.STDOUT)
        _, status, usage = os.wait4(child.pid, 0)
    if status != 0:
        sys.exit("%s ended with status %d (see %s)" % (program, status, root))
    with open(os.path.join(root, "output.txt"), errors="replace") as text:
        said = text.read()
    if "box:" in said or said.count("\nresult: ") != opens + 2 or said.endswith("result: \n"):
        sys.exit("%s did not open the task each time:\n%s" % (program, said[-2000:]))
    if not os.path.exists(mark):
        sys.exit("%s did not run the open script" % program)
    return (usage.ru_utime + usage.ru_stime) * 1000.0, usage.ru_maxrss / 1024.0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("builds", nargs="+", help="NAME=BUILD_DIR")
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--opens", type=int, default=11)
    args = parser.parse_args()
    builds = [b.split("=", 1) for b in args.builds]
    top = tempfile.mkdtemp(prefix="tw_scripts_open_")
    try:
        roots = {}
        for shape, (count, size) in SHAPES.items():
            for name, _ in builds:
                roots[name, shape] = os.path.join(top, name, shape)
                make_task(roots[name, shape], count, size)
        per_open = {key: [] for key in roots}
        memory = {key: [] for key in roots}
        for _ in range(args.rounds):
            for shape in SHAPES:
                for name, build in builds:
                    key = (name, shape)
                    one, _ = run(build, roots[key], 1)
                    many, peak = run(build, roots[key], args.opens)
                    per_open[key].append((many - one) / (args.opens - 1))
                    memory[key].append(peak)
        print("%-10s %-9s %14s %12s" % ("shape", "build", "open CPU ms", "peak MB"))
        for shape in SHAPES:
            for name, _ in builds:
                key = (name, shape)
                print("%-10s %-9s %14.2f %12.1f" % (shape, name, statistics.median(per_open[key]),
                                                    statistics.median(memory[key])))
    finally:
        shutil.rmtree(top, ignore_errors=True)


if __name__ == "__main__":
    main()
