"""Draws growth.json (from speed_report.py) as one log-log plot: cost per line (microseconds) against
lines, one line per operation, after solid and before dashed. Writes SVG; rsvg-convert makes a PNG.
    plot_growth.py OUT/growth.json OUT/growth.svg"""
import json
import math
import sys

growth = json.load(open(sys.argv[1]))
W, H, L, R, T, B = 900, 560, 80, 220, 40, 60
pts = [(n, ms * 1e3 / n) for runs in growth.values() for series in runs.values() for n, ms in series]
xs = [math.log10(n) for n, _ in pts]
ys = [math.log10(c) for _, c in pts]
x0, x1 = math.floor(min(xs)), math.ceil(max(xs))
y0, y1 = math.floor(min(ys)), math.ceil(max(ys))


def X(n):
    return L + (math.log10(n) - x0) / (x1 - x0) * (W - L - R)


def Y(c):
    return H - B - (math.log10(c) - y0) / (y1 - y0) * (H - T - B)


colours = ['#1f77b4', '#d62728', '#2ca02c', '#9467bd', '#ff7f0e', '#8c564b', '#e377c2', '#17becf']
svg = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" font-family="sans-serif" font-size="13">' % (W, H),
       '<rect width="100%" height="100%" fill="white"/>',
       '<text x="%d" y="24" font-size="15">Cost per line against claim size (log-log; flat is linear)</text>' % L]
for e in range(x0, x1 + 1):
    x = X(10 ** e)
    svg.append('<line x1="%.1f" y1="%d" x2="%.1f" y2="%d" stroke="#ddd"/>' % (x, T, x, H - B))
    svg.append('<text x="%.1f" y="%d" text-anchor="middle">%s</text>' % (x, H - B + 18, '{:,}'.format(10 ** e)))
for e in range(y0, y1 + 1):
    y = Y(10 ** e)
    svg.append('<line x1="%d" y1="%.1f" x2="%d" y2="%.1f" stroke="#ddd"/>' % (L, y, W - R, y))
    svg.append('<text x="%d" y="%.1f" text-anchor="end">%g µs</text>' % (L - 6, y + 4, 10 ** e))
svg.append('<text x="%d" y="%d" text-anchor="middle">lines</text>' % ((L + W - R) // 2, H - 20))
ops = sorted({op for runs in growth.values() for op in runs})
for i, op in enumerate(ops):
    c = colours[i % len(colours)]
    for label, dash in (('before', '6,4'), ('after', '')):
        series = growth.get(label, {}).get(op)
        if not series:
            continue
        path = ' '.join('%.1f,%.1f' % (X(n), Y(ms * 1e3 / n)) for n, ms in series)
        svg.append('<polyline points="%s" fill="none" stroke="%s" stroke-width="2" stroke-dasharray="%s"/>' % (path, c, dash))
        for n, ms in series:
            svg.append('<circle cx="%.1f" cy="%.1f" r="3" fill="%s"/>' % (X(n), Y(ms * 1e3 / n), c))
    y = T + 20 + 22 * i
    svg.append('<line x1="%d" y1="%d" x2="%d" y2="%d" stroke="%s" stroke-width="2"/>' % (W - R + 15, y, W - R + 40, y, c))
    svg.append('<text x="%d" y="%d">%s</text>' % (W - R + 46, y + 4, op))
y = T + 20 + 22 * len(ops) + 10
svg.append('<text x="%d" y="%d">solid: this version</text>' % (W - R + 15, y))
svg.append('<text x="%d" y="%d">dashed: before</text>' % (W - R + 15, y + 18))
svg.append('</svg>')
open(sys.argv[2], 'w').write('\n'.join(svg) + '\n')
