#!/usr/bin/python3
"""Reads the benchmark's workload with olefile: olefile_bench.py big|small FILE"""
import sys
import time

import olefile

big = sys.argv[1] == "big"
start = time.monotonic()
ole = olefile.OleFileIO(sys.argv[2])
total = 0
for s in range(10 if big else 1):
    for i in range(20 if big else 20000):
        path = ("storage%d/stream%d" % (s, i)) if big else ("stream%d" % i)
        total += len(ole.openstream(path).read())
ole.close()
seconds = time.monotonic() - start
print("%.4f %.2f" % (seconds, total / seconds / 1e6))
