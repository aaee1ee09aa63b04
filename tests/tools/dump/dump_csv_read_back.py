#!/usr/bin/env python3
"""quillmark-dump's CSV read back by Python's csv module: one row per record the JSON lines list,
with the same fields, whole and filtered.

Usage: dump_csv_read_back.py QUILLMARK_DUMP SYSTEM_ROOT WORK_FOLDER"""
import csv
import datetime
import json
import os
import subprocess
import sys

dump, root, work = sys.argv[1:4]
os.makedirs(work, exist_ok=True)
TYPES = ["Error", "Warning", "Information", "Audit Success", "Audit Failure"]
EPOCH = datetime.datetime(1899, 12, 30)


def records(*options):
    out = subprocess.run([dump, "--root", root, "--utc", *options], check=True,
                         capture_output=True, text=True, encoding="utf-8").stdout
    return [json.loads(line) for line in out.splitlines()]


def rows(*options):
    path = os.path.join(work, "events.csv")
    subprocess.run([dump, "--root", root, "--utc", "--csv", path, *options], check=True)
    with open(path, "rb") as f:
        assert f.read(3) == b"\xef\xbb\xbf", "no byte-order mark"
    with open(path, encoding="utf-8-sig", newline="") as f:
        table = list(csv.reader(f, strict=True))
    assert table[0] == ["Type", "Date", "Source", "Category", "Event", "User", "Computer",
                        "Description"], table[0]
    return table[1:]


def same(record, row):
    when = datetime.datetime.strptime(row[1].rstrip("Z"), "%Y-%m-%dT%H:%M:%S")
    days = (when - EPOCH) / datetime.timedelta(days=1)
    expected = [TYPES[record["EventType"]], record["Source"], record["Category"],
                str(record["EventID"]), record["Username"], record["Computer"],
                record["Description"]]
    return row[1].endswith("Z") and abs(days - record["DateTime"]) < 1e-8 and \
        [row[0]] + row[2:] == expected


failures = 0
everything = records()
# Each filter with the records it must let through, picked here from the unfiltered records.
for options, wanted in (([], lambda r: True),
                        (["--filter", "type:error"], lambda r: r["EventType"] == 0),
                        (["--filter", "id:1000"], lambda r: r["EventID"] == 1000),
                        (["--filter", "text:shutdown"],
                         lambda r: "shutdown" in r["Description"].lower())):
    expected, got = [r for r in everything if wanted(r)], rows(*options)
    print(f"{' '.join(options) or 'all'}: {len(expected)} records, {len(got)} CSV rows")
    if not expected or records(*options) != expected:
        print("  the printed records are not those the filter names")
        failures += 1
    if len(expected) != len(got):
        failures += 1
        continue
    for record, row in zip(expected, got):
        if not same(record, row):
            print(f"  differs: {record} / {row}")
            failures += 1
            break
sys.exit(1 if failures else 0)
