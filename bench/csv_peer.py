"""The peer of the transfer read: Python's csv module over the same file, every row split into its
fields, best of three runs in this process. Prints the seconds and the rows."""
import csv
import sys
import time

best, rows = None, 0
for _ in range(3):
    t0 = time.perf_counter()
    with open(sys.argv[1], newline='', encoding='cp1252') as f:
        rows = sum(1 for _ in csv.reader(f))
    elapsed = time.perf_counter() - t0
    best = elapsed if best is None else min(best, elapsed)
print(best, rows)
