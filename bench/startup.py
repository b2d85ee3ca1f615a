#!/usr/bin/env python3
"""Time from exec to the first byte the program writes to standard output,
median of RUNS runs (posix_spawn, standard output a pipe, the answers on
standard input). Usage: startup.py PROGRAM [RUNS]"""
import os
import statistics
import sys
import tempfile
import time

prog = os.path.realpath(sys.argv[1])
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 200
work = tempfile.mkdtemp()
here = os.path.dirname(os.path.realpath(__file__))
with open(os.path.join(here, "..", "examples", "COEFHGRV.DAT"), "rb") as src:
    open(os.path.join(work, "COEFHGRV.DAT"), "wb").write(src.read())
answers = os.path.join(work, "answers.txt")
open(answers, "w").write("1\nnone.txt\nout.txt\n")
times = []
for _ in range(runs):
    r, w = os.pipe()
    fin = os.open(answers, os.O_RDONLY)
    null = os.open(os.devnull, os.O_WRONLY)
    actions = [(os.POSIX_SPAWN_DUP2, fin, 0), (os.POSIX_SPAWN_DUP2, w, 1), (os.POSIX_SPAWN_DUP2, null, 2),
               (os.POSIX_SPAWN_CLOSE, r)]
    os.chdir(work)
    t0 = time.perf_counter_ns()
    pid = os.posix_spawn(prog, [prog], os.environ, file_actions=actions)
    os.close(w)
    os.read(r, 1)
    t1 = time.perf_counter_ns()
    while os.read(r, 65536):
        pass
    os.close(r)
    os.close(fin)
    os.close(null)
    os.waitpid(pid, 0)
    times.append((t1 - t0) / 1e6)
print("%d runs: exec to first console byte, median %.3f ms, best %.3f ms" % (runs, statistics.median(times), min(times)))
