#!/usr/bin/python3
"""The peer of the engine's full-scan benchmark: Debian's python3-dbfread iterating every record of a
table, every field decoded. Prints "seconds records" of the fastest of the runs asked for.

  dbfread_scan.py TABLE [RUNS]
"""

import sys
import time

import dbfread


def scan(path):
    table = dbfread.DBF(path, encoding='cp1252', load=False)
    n = 0
    for record in table:
        for value in record.values():
            pass
        n += 1
    return n


def main():
    path = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    best, records = None, 0
    for _ in range(runs):
        start = time.perf_counter()
        records = scan(path)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    print('%.3f %d' % (best, records))


if __name__ == '__main__':
    main()
