#!/usr/bin/env python3
"""The tables of docs/qt.md from one run of bench_qt_peer.

    python3 bench/qt_peer_table.py run BUILD_DIR run.json   # five repetitions, then the tables
    python3 bench/qt_peer_table.py table run.json           # the tables of a saved run

Each figure is the median of the repetitions, with their spread (lowest to
highest) beside it; each ratio is ours against the peer's medians.
"""
import json
import statistics
import subprocess
import sys

SIZES = (10000, 100000, 1000000)
ROWS = (  # (title, ours, peer, figure, unit)
    ("Build", "BuildOurs", "BuildPeer", "real_time", "ms"),
    ("Open a saved stream (ours) / build (peer)", "OpenOurs", "BuildPeer", "real_time", "ms"),
    ("Memory per page", "MemoryOurs", "MemoryPeer", "bytes_per_page", "bytes"),
    ("Walk: index, parent, rowCount of every row", "WalkOurs", "WalkPeer", "real_time", "ms"),
    ("Insert and remove a row, with signals", "EditOurs", "EditPeer", "real_time", "ns"),
)


def runs(path):
    """Benchmark name without its size -> size -> the repetitions' values, per figure."""
    out = {}
    for b in json.load(open(path))["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        parts = b["run_name"].split("/")
        name, size = parts[0].removeprefix("BM_"), int(parts[1])
        entry = out.setdefault(name, {}).setdefault(size, {})
        for figure in ("real_time", "bytes_per_page"):
            if figure in b:
                entry.setdefault(figure, []).append(b[figure])
    return out


def cell(values):
    median = statistics.median(values)
    digits = 0 if median >= 100 else 1 if median >= 10 else 2
    return f"{median:.{digits}f} ({min(values):.{digits}f}–{max(values):.{digits}f})"


def table(path):
    data = runs(path)
    lines = []
    for title, ours, peer, figure, unit in ROWS:
        lines += [f"**{title}** ({unit}; median, lowest–highest)", "",
                  "| pages | ours | QStandardItemModel | ours / peer |", "|---:|---:|---:|---:|"]
        for size in SIZES:
            a, b = data[ours][size][figure], data[peer][size][figure]
            ratio = statistics.median(a) / statistics.median(b)
            lines.append(f"| {size:,} | {cell(a)} | {cell(b)} | {ratio:.2f} |")
        lines.append("")
    print("\n".join(lines))


def main(argv):
    if len(argv) == 4 and argv[1] == "run":
        with open(argv[3], "w") as out:
            subprocess.run([f"{argv[2]}/bench_qt_peer", "--benchmark_repetitions=5", "--benchmark_format=json"],
                           stdout=out, check=True)
        table(argv[3])
    elif len(argv) == 3 and argv[1] == "table":
        table(argv[2])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
