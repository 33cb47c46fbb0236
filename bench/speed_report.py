"""Reads what run_speed_bench.sh wrote (Google Benchmark JSON, time outputs) and prints each measure
with its peer or limit from the same run, medians over the rounds, and the growth of every operation
with the claim's size; writes OUT/growth.json for plot_growth.py."""
import glob
import json
import os
import re
import statistics
import sys

out = sys.argv[1]
claim = sys.argv[2] if len(sys.argv) > 2 else None
UNITS = {'ns': 1e-6, 'us': 1e-3, 'ms': 1.0, 's': 1e3}


def load(label):
    """{(benchmark, size): {'ms': [..], counter: [..]}} over the rounds of one build."""
    found = {}
    for path in glob.glob(os.path.join(out, label, '*.json')):
        m = re.match(r'(\w+?_bench)(?:_(\d+))?_\d+\.json$', os.path.basename(path))
        if not m:
            continue
        lines = m.group(2)
        for b in json.load(open(path)).get('benchmarks', []):
            if b.get('run_type') == 'aggregate' or 'error_occurred' in b:
                continue
            name = b['name'].split('/')[0]
            args = [a for a in b['name'].split('/')[1:] if a.isdigit()]
            size = int(args[0]) if args else int(lines) if lines else b.get('lines') and int(b['lines'])
            entry = found.setdefault((name, size), {})
            entry.setdefault('ms', []).append(b['real_time'] * UNITS[b['time_unit']])
            for k, v in b.items():
                if k.endswith('_ms') or k.endswith('_mb') or k in ('changes', 'lines'):
                    entry.setdefault(k, []).append(v)
    return {k: {c: statistics.median(v) for c, v in e.items()} for k, e in found.items()}


def times(pattern):
    """Medians of the '%e %M' lines /usr/bin/time wrote: seconds and peak kilobytes."""
    rows = [open(p).read().split() for p in glob.glob(os.path.join(out, pattern))]
    rows = [r for r in rows if len(r) == 2]
    if not rows:
        return None
    return statistics.median(float(r[0]) for r in rows), statistics.median(float(r[1]) for r in rows)


labels = [l for l in ('before', 'after') if os.path.isdir(os.path.join(out, l))]
data = {l: load(l) for l in labels}
csv_best = [float(open(p).read().split()[0]) * 1e3 for p in glob.glob(os.path.join(out, 'python_csv_time_*.txt'))]
csv_ms = statistics.median(csv_best) if csv_best else None
claim_mb = os.path.getsize(claim) / 1e6 if claim and os.path.exists(claim) else None


def get(label, name, size=None, key='ms'):
    e = data.get(label, {}).get((name, size))
    return e.get(key) if e else None


def fmt(v, unit=' ms'):
    return '—' if v is None else ('%.1f%s' % (v, unit) if v < 100 else '%.0f%s' % (v, unit))


def row(measure, name, size, limit_key=None, limit_text='', peer=None):
    """A limit (floor) gives the measure as a multiple of it; a peer, how many times faster."""
    cells = [measure]
    for l in ('before', 'after'):
        v = get(l, name, size)
        floor = get(l, name, size, limit_key) if limit_key else peer
        ratio = '' if v is None or not floor else (' (%.1f× the floor)' % (v / floor) if limit_key else
                                                    ' (%.1f× faster)' % (floor / v))
        cells.append(fmt(v) + ratio)
    floor = get('after', name, size, limit_key) if limit_key else peer
    cells.append(limit_text + (fmt(floor) if floor else ''))
    print('| ' + ' | '.join(cells) + ' |')


print('| measure | before | after | peer or limit, same run |')
print('|---|---|---|---|')
row('worksheet save, every line of 20,000 rewritten', 'BM_SaveEveryLine', 20000, 'floor_ms', 'write + fsync of the same bytes: ')
row('import, 20,000 lines, whole', 'BM_ImportXc4', 20000, 'floor_ms', 'write + fsync of what it stores: ')
for part in ('read_ms', 'convert_ms', 'store_ms'):
    vals = [get(l, 'BM_ImportXc4', 20000, part) for l in ('before', 'after')]
    floor = get('after', 'BM_ImportXc4', 20000, 'floor_ms')
    ratios = ['%s%s' % (fmt(v), ' (%.1f×)' % (v / floor) if part == 'store_ms' and v and floor else '') for v in vals]
    print('| &nbsp;&nbsp;its %s | %s | %s | |' % (part[:-3], ratios[0], ratios[1]))
row('worksheet open, 20,000 lines', 'BM_Open', 20000)
row('transfer read + verify, 100,000 lines from the file', 'ReadAndVerifyClaimFileFromDisk', 100000, None,
    "Python's csv module over the same file: ", csv_ms)
for l in labels:
    t = times(os.path.join(l, 'transfer_check_*.txt'))
    if t and claim_mb:
        print('| &nbsp;&nbsp;peak memory of the whole read (%s) | %.0f MB, %.1f× the %.0f MB file | | |' % (l, t[1] / 1e3, t[1] / 1e3 / claim_mb, claim_mb))
scan = {l: get(l, 'BM_ScanDecodeEveryField', None) for l in labels}
raw = {l: get(l, 'BM_ReadFileBytes', None) for l in labels}
print('| full scan of 1,000,000 records with open | %s | %s | raw read of the same file: %s |' % tuple(
    [fmt(scan.get(l)) + (' (%.2f of the read)' % (raw[l] / scan[l]) if scan.get(l) and raw.get(l) else '')
     for l in ('before', 'after')] + [fmt(raw.get('after'))]))
row('pack, 100,000 lines', 'PackClientData', 100000, 'floor_ms', 'cp + fsync of the same files: ')

# Growth: cost per line at each size, and the exponent between sizes (1 is linear; n log n from
# 2,000 to 200,000 is about 1.1).
ops = {'worksheet open': 'BM_Open', 'worksheet save': 'BM_SaveEveryLine', 'import': 'BM_ImportXc4',
       'export': 'ExportClaim', 'pack': 'PackClientData', 'transfer read': 'ReadAndVerifyClaimFileFromDisk',
       'worksheet report to PDF': 'BM_ContainerWorksheetToPdf', 'client report to PDF': 'BM_ClientReportToPdf'}
growth = {}
print()
print('| operation | build | 2,000 | 20,000 | 200,000 | exponent 2K→20K→200K |')
print('|---|---|---|---|---|---|')
import math
for op, name in ops.items():
    for l in labels:
        pts = sorted((size, e['ms']) for (n, size), e in data[l].items() if n == name and size in (2000, 20000, 200000))
        if not pts:
            continue
        growth.setdefault(l, {})[op] = pts
        exps = ['%.2f' % (math.log(b[1] / a[1]) / math.log(b[0] / a[0])) for a, b in zip(pts, pts[1:])]
        cells = {s: fmt(v) for s, v in pts}
        print('| %s | %s | %s | %s | %s | %s |' % (op, l, cells.get(2000, '—'), cells.get(20000, '—'),
                                                cells.get(200000, '—'), ' → '.join(exps)))
json.dump(growth, open(os.path.join(out, 'growth.json'), 'w'), indent=1)

# Memory held at the height of an operation beyond what was open before it, against its input: the
# worksheet's working tables (held_mb) or the client tables on disk (tables_mb).
print()
print('| operation | build | 2,000 | 20,000 | 200,000 |')
print('|---|---|---|---|---|')
for op, name, input_key in (('export', 'ExportClaim', 'held_mb'), ('worksheet report to PDF', 'BM_ContainerWorksheetToPdf', 'held_mb'),
                            ('client report to PDF', 'BM_ClientReportToPdf', 'tables_mb')):
    for l in labels:
        cells = []
        for size in (2000, 20000, 200000):
            peak, held = get(l, name, size, 'peak_mb'), get(l, name, size, input_key)
            cells.append('—' if peak is None or not held else '%.0f MB (%.1f× its input, %.0f MB)' % (peak, peak / held, held))
        if any(c != '—' for c in cells):
            print('| %s | %s | %s |' % (op, l, ' | '.join(cells)))
