#!/usr/bin/python3
"""Brings data/catalog/rsozone.csv to the way the insurer's catalog writes it.

    tools/tidy_rsozone.py [--check]

- Zones: every zone field is written in the three-character form, "04A" or "04A-07B". A zone
  without its half-zone letter becomes A at the low end and B at the high end, as the insurability
  rule reads it ("5-8" -> "05A-08B"); a lone letterless zone covers both halves ("9" -> "09A-09B"),
  except in grnd_req, where only its low end counts ("3" -> "03A").
- Storage codes: "XX" (not insurable in containers) stays only where growers really keep the plant
  in the field: the tap-rooted oaks and nut trees in every office, and the trees (crop types BE,
  CE, DT, FN) in the offices of the northern plains and mountains. Elsewhere a plant stored XX takes
  the storage code it has most often in its other offices, or, when it has none, "OP" for plants
  hardy only from zone 9 up and "PW1" for the others.

Running it again changes nothing. --check reports whether the file is already tidy (exit status 1
when not) without writing it.
"""

import argparse
import collections
import csv
import io
import pathlib
import re
import sys

SOURCE = pathlib.Path(__file__).resolve().parent.parent / "data" / "catalog" / "rsozone.csv"
ZONE_FIELDS = ("cont_req", "cont_nreq", "grnd_req", "grnd_nreq")
FIELD_GROWN_ONLY = {15090, 15150, 15770, 15780, 15790, 15800, 15810, 15820}  # white and bur oak, pecans, walnuts
COLD_OFFICES = {"BI", "SP", "TO"}
TREES = {"BE", "CE", "DT", "FN"}
ZONE = re.compile(r"^(\d{1,2})([AB]?)$")


def zone_end(text, letter):
    m = ZONE.match(text.strip())
    if not m or not 1 <= int(m.group(1)) <= 11:
        sys.exit(f"tidy_rsozone: \"{text}\" is not a zone")
    return f"{int(m.group(1)):02d}{m.group(2) or letter}"


def canonical(value, field):
    v = value.strip()
    if not v:
        return ""
    if "-" in v:
        low, high = v.split("-", 1)
        return zone_end(low, "A") + "-" + zone_end(high, "B")
    if ZONE.match(v).group(2):
        return zone_end(v, "")
    return zone_end(v, "A") if field == "grnd_req" else zone_end(v, "A") + "-" + zone_end(v, "B")


def keeps_xx(row):
    serial = int(row["serial"])
    return serial in FIELD_GROWN_ONLY or (row["rso"] in COLD_OFFICES and row["ccode"] in TREES)


def storage_code(row, others):
    codes = collections.Counter(c for c in others if not c.startswith("XX"))
    if codes:
        best = max(codes.values())
        return min(c for c, n in codes.items() if n == best)
    low = (row["cont_req"] or row["cont_nreq"])[:3]
    return "OP" if low >= "09A" else "PW1"


def tidy(text):
    rows = list(csv.DictReader(io.StringIO(text)))
    fields = list(rows[0].keys())
    for r in rows:
        for f in ZONE_FIELDS:
            r[f] = canonical(r[f], f)
    codes_of = collections.defaultdict(list)
    for r in rows:
        codes_of[r["serial"]].append(r["store_code"])
    for r in rows:
        if r["store_code"].startswith("XX") and not keeps_xx(r):
            r["store_code"] = storage_code(r, codes_of[r["serial"]])
    out = io.StringIO()
    w = csv.DictWriter(out, fieldnames=fields, lineterminator="\n")
    w.writeheader()
    w.writerows(rows)
    return out.getvalue()


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--check", action="store_true", help="report only; do not write")
    a = p.parse_args()
    before = SOURCE.read_text(encoding="utf-8")
    after = tidy(before)
    if a.check:
        print(f"{SOURCE}: {'tidy' if before == after else 'not tidy'}")
        sys.exit(0 if before == after else 1)
    SOURCE.write_text(after, encoding="utf-8")
    changed = sum(x != y for x, y in zip(before.splitlines(), after.splitlines()))
    print(f"{changed} records changed")


if __name__ == "__main__":
    main()
