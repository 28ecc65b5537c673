#!/usr/bin/env python3
"""Turns a JSON run of bench_compare into the Markdown tables of
docs/performance.md: nanoseconds per item (median of the repetitions) for
every workload, structure and size, the ratios of ours to the others, and the
targets checked against the same run.

    bench_compare --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \\
        --benchmark_out=run.json --benchmark_out_format=json
    python3 bench/compare_table.py run.json
"""
import json
import sys
from collections import defaultdict

# Workload rows: (title, [(column, benchmark prefix)], [(ratio title, numerator, denominator)]).
WORKLOADS = [
    ("Build by appending in order (per page)",
     [("ours deep", "build/ours_deep"), ("ours flat", "build/ours_flat"), ("pb_ds", "build/pbds"),
      ("vector", "build/vector")],
     [("deep/pb_ds", "ours deep", "pb_ds"), ("flat/pb_ds", "ours flat", "pb_ds")]),
    ("Random insert at a random position (per insert)",
     [("ours deep", "insert/ours_deep"), ("ours flat", "insert/ours_flat"), ("pb_ds", "insert/pbds"),
      ("vector", "insert/vector"), ("vector flat", "insert/vector_flat")],
     [("deep/pb_ds", "ours deep", "pb_ds"), ("flat/pb_ds", "ours flat", "pb_ds")]),
    ("Node at position (per query)",
     [("ours deep", "find/ours_deep"), ("ours flat", "find/ours_flat"), ("pb_ds", "find/pbds"),
      ("array", "find/array")],
     [("deep/pb_ds", "ours deep", "pb_ds"), ("flat/pb_ds", "ours flat", "pb_ds"), ("deep/array", "ours deep", "array")]),
    ("Position of node (per query)",
     [("ours deep", "count/ours_deep"), ("ours flat", "count/ours_flat"), ("pb_ds", "count/pbds"),
      ("vector", "count/vector")],
     [("deep/pb_ds", "ours deep", "pb_ds"), ("flat/pb_ds", "ours flat", "pb_ds"), ("deep/vector", "ours deep", "vector")]),
    ("Pin and release of a random page",
     [("ours deep", "pin/ours_deep")], []),
    ("Full walks (per step; vector: per node of a recursive walk)",
     [("Next", "walk_next/ours_deep"), ("Next flat", "walk_next/ours_flat"), ("NextPage", "walk_next_page/ours_deep"),
      ("NextRow", "walk_next_row/ours_deep"), ("vector", "walk/vector")],
     [("Next/vector", "Next", "vector"), ("NextPage/vector", "NextPage", "vector"),
      ("NextRow/vector", "NextRow", "vector")]),
    ("Random run move, up to 4 pages (per move)",
     [("ours deep", "move/ours_deep"), ("pb_ds", "move/pbds"), ("vector", "move/vector")],
     [("deep/pb_ds", "ours deep", "pb_ds"), ("deep/vector", "ours deep", "vector")]),
    ("Random run delete, up to 4 pages (per delete)",
     [("ours deep", "delete/ours_deep"), ("pb_ds", "delete/pbds"), ("vector", "delete/vector")],
     [("deep/pb_ds", "ours deep", "pb_ds"), ("deep/vector", "ours deep", "vector")]),
    ("Save and restore of the whole tree (per page)",
     [("save mem", "save_memory/ours_deep"), ("restore mem", "restore_memory/ours_deep"), ("memcpy", "memcpy/floor"),
      ("save file", "save_file/ours_deep"), ("restore file", "restore_file/ours_deep"), ("fwrite", "fwrite/floor"),
      ("fread", "fread/floor")],
     [("save/memcpy", "save mem", "memcpy"), ("restore/memcpy", "restore mem", "memcpy"),
      ("save file/fwrite", "save file", "fwrite"), ("restore file/fread", "restore file", "fread")]),
]

SIZES = [1000, 10000, 50000, 100000, 1000000]


def load(path):
    """{(prefix, size): ns per item} from the median aggregates."""
    with open(path) as f:
        run = json.load(f)
    out = {}
    for b in run["benchmarks"]:
        if b.get("aggregate_name") != "median" or "items_per_second" not in b:
            continue
        parts = b["run_name"].split("/")
        prefix, size = "/".join(parts[:2]), int(parts[2])
        out[(prefix, size)] = 1e9 / b["items_per_second"]
    return run["context"], out


def fmt(ns):
    if ns is None:
        return ""
    if ns >= 1000:
        return f"{ns:,.0f}"
    if ns >= 10:
        return f"{ns:.1f}"
    return f"{ns:.2f}"


def ratio(a, b):
    return "" if a is None or b is None else f"{a / b:.2f}x"


def main():
    context, t = load(sys.argv[1])
    print(f"Run: {context.get('date', '')}, {context.get('num_cpus')} CPUs at {context.get('mhz_per_cpu')} MHz, "
          f"load average {', '.join(f'{x:.1f}' for x in context.get('load_avg', []))}")
    for title, columns, ratios in WORKLOADS:
        print(f"\n**{title}**, ns\n")
        heads = [c for c, _ in columns] + [r for r, _, _ in ratios]
        print("| pages | " + " | ".join(heads) + " |")
        print("|---:|" + "---:|" * len(heads))
        for n in SIZES:
            vals = {c: t.get((p, n)) for c, p in columns}
            if all(v is None for c, v in vals.items() if not c.startswith(("pb_ds", "vector", "array", "memcpy",
                                                                            "fwrite", "fread"))):
                continue
            cells = [fmt(vals[c]) for c, _ in columns] + [ratio(vals[a], vals[b]) for _, a, b in ratios]
            print(f"| {n:,} | " + " | ".join(cells) + " |")

    def at(prefix, n=1000000):
        return t.get((prefix, n))

    print("\n**Targets at 10^6 pages**\n")
    print("| target | figure | limit | met |")
    print("|---|---:|---:|:---:|")
    rows = [
        ("ZoTreeFindNode / find_by_order", at("find/ours_deep") / at("find/pbds"), 0.5),
        ("ZoTreeNodeCount / order_of_key", at("count/ours_deep") / at("count/pbds"), 0.5),
        ("ZoTreeNext step / vector walk node", at("walk_next/ours_deep") / at("walk/vector"), 10),
        ("ZoTreeNextPage step / vector walk node", at("walk_next_page/ours_deep") / at("walk/vector"), 10),
        ("ZoTreeNextRow step / vector walk node", at("walk_next_row/ours_deep") / at("walk/vector"), 10),
        ("build by ZoTreeInsert / pb_ds inserts", at("build/ours_deep") / at("build/pbds"), 0.5),
        ("save to memory / memcpy", at("save_memory/ours_deep") / at("memcpy/floor"), 10),
        ("restore from memory / memcpy", at("restore_memory/ours_deep") / at("memcpy/floor"), 10),
    ]
    for name, value, limit in rows:
        print(f"| {name} | {value:.2f}x | {limit}x | {'yes' if value <= limit else 'no'} |")
    print("\n**Flatness, 10^6 over 10^3 pages (limit 2x)**\n")
    print("| operation | 10^3 ns | 10^6 ns | ratio | met |")
    print("|---|---:|---:|---:|:---:|")
    for name, prefix in [("pin and release", "pin/ours_deep"), ("ZoTreeFindNode", "find/ours_deep"),
                         ("ZoTreeNodeCount", "count/ours_deep"), ("ZoTreeNext", "walk_next/ours_deep"),
                         ("ZoTreeNextPage", "walk_next_page/ours_deep"), ("ZoTreeNextRow", "walk_next_row/ours_deep")]:
        small, big = at(prefix, 1000), at(prefix)
        print(f"| {name} | {fmt(small)} | {fmt(big)} | {big / small:.2f}x | {'yes' if big / small <= 2 else 'no'} |")


if __name__ == "__main__":
    main()
