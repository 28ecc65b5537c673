#!/usr/bin/env python3
"""Runs bench_compare and makes every table of docs/performance.md from the
run: nanoseconds per item (minimum, median and maximum of the repetitions),
the ratios of ours to the peers (median, and the range of the ratios taken
repetition by repetition), the targets checked against the same run, and
the memory table (each structure built in a process of its own).

    python3 bench/compare_table.py run BUILD_DIR OUT.json   # run, then print
    python3 bench/compare_table.py run BUILD_DIR OUT.json REGEX   # only the benchmarks REGEX matches, no memory
    python3 bench/compare_table.py table OUT.json           # print a saved run
    python3 bench/compare_table.py noise A.json B.json      # ratio spread between two runs

BUILD_DIR is a Release (-O3) build with bench_compare in BUILD_DIR/bench.
A run takes some five minutes; run it on an otherwise idle machine. REGEX
goes to --benchmark_filter: '^(held_|threshold/|long_move/)' runs the page
blocks groups alone (about two minutes).
"""
import json
import os
import statistics
import subprocess
import sys

REPETITIONS = 5
SIZES = [1000, 10000, 50000, 100000, 1000000]
DEEP = [1000, 10000, 100000, 1000000]

# Workload tables: (title, [(column, benchmark prefix)], [(ratio title, numerator, denominator)]).
WORKLOADS = [
    ("Build by appending in order (per page)",
     [("ours deep", "build/ours_deep"), ("ours flat", "build/ours_flat"), ("pb_ds", "build/pbds"),
      ("pointer", "build/pointer")],
     [("deep/pb_ds", "ours deep", "pb_ds"), ("flat/pb_ds", "ours flat", "pb_ds")]),
    ("Random insert at a random position (per insert)",
     [("ours deep", "insert/ours_deep"), ("ours flat", "insert/ours_flat"), ("pb_ds", "insert/pbds"),
      ("pointer", "insert/pointer"), ("pointer flat", "insert/pointer_flat")],
     [("deep/pb_ds", "ours deep", "pb_ds"), ("flat/pb_ds", "ours flat", "pb_ds")]),
    ("Node at position (per query)",
     [("ours deep", "find/ours_deep"), ("ours flat", "find/ours_flat"), ("pb_ds", "find/pbds"),
      ("array", "find/array")],
     [("deep/pb_ds", "ours deep", "pb_ds"), ("flat/pb_ds", "ours flat", "pb_ds")]),
    ("Position of node (per query)",
     [("ours deep", "count/ours_deep"), ("ours flat", "count/ours_flat"), ("pb_ds", "count/pbds"),
      ("pointer", "count/pointer")],
     [("deep/pb_ds", "ours deep", "pb_ds"), ("flat/pb_ds", "ours flat", "pb_ds")]),
    ("Pin and release of a random page",
     [("ours deep", "pin/ours_deep")], []),
    ("Pre-order walk (per node)",
     [("ZoTreeNext", "walk_next/ours_deep"), ("flat", "walk_next/ours_flat"), ("batch", "walk_batch_next/ours_deep"),
      ("batch flat", "walk_batch_next/ours_flat"), ("preorder()", "walk_range_preorder/ours_deep"),
      ("vector", "walk_next/vector")],
     [("step/vector", "ZoTreeNext", "vector"), ("batch/vector", "batch", "vector"),
      ("range/vector", "preorder()", "vector")]),
    ("Page walk (per page)",
     [("ZoTreeNextPage", "walk_next_page/ours_deep"), ("batch", "walk_batch_page/ours_deep"),
      ("pages()", "walk_range_pages/ours_deep"), ("vector", "walk_next_page/vector")],
     [("step/vector", "ZoTreeNextPage", "vector"), ("batch/vector", "batch", "vector"),
      ("range/vector", "pages()", "vector")]),
    ("Row walk, 4 pages a row (per row; vector: per branch and 4th page)",
     [("ZoTreeNextRow", "walk_next_row/ours_deep"), ("batch", "walk_batch_row/ours_deep"),
      ("rows()", "walk_range_rows/ours_deep"), ("vector", "walk_next_row/vector")],
     [("step/vector", "ZoTreeNextRow", "vector"), ("batch/vector", "batch", "vector"),
      ("range/vector", "rows()", "vector")]),
    ("Random run move, up to 4 pages (per move)",
     [("ours deep", "move/ours_deep"), ("pb_ds", "move/pbds"), ("pointer", "move/pointer")],
     [("deep/pb_ds", "ours deep", "pb_ds")]),
    ("Random run delete, up to 4 pages (per delete)",
     [("ours deep", "delete/ours_deep"), ("pb_ds", "delete/pbds"), ("pointer", "delete/pointer")],
     [("deep/pb_ds", "ours deep", "pb_ds")]),
    ("One list held near N: insert after a random page (per insert)",
     [("ours", "held_insert/ours"), ("ours renumber", "held_insert/ours_renumber"), ("pb_ds", "held_insert/pbds")],
     [("ours/pb_ds", "ours", "pb_ds"), ("renumber/pb_ds", "ours renumber", "pb_ds"),
      ("ours/renumber", "ours", "ours renumber")]),
    ("One list held near N: delete a random run of 1-16 pages (per delete)",
     [("ours", "held_delete/ours"), ("ours renumber", "held_delete/ours_renumber"), ("pb_ds", "held_delete/pbds")],
     [("ours/pb_ds", "ours", "pb_ds"), ("renumber/pb_ds", "ours renumber", "pb_ds"),
      ("ours/renumber", "ours", "ours renumber")]),
    ("One list of N: move a random run of 1-16 pages after a random page (per move)",
     [("ours", "held_move/ours"), ("ours renumber", "held_move/ours_renumber"), ("pb_ds", "held_move/pbds")],
     [("ours/pb_ds", "ours", "pb_ds"), ("renumber/pb_ds", "ours renumber", "pb_ds"),
      ("ours/renumber", "ours", "ours renumber")]),
    ("Long runs: move a run of 1,000 pages to a random place (per move)",
     [("ours flat", "long_move/ours_flat"), ("renumber flat", "long_move/ours_flat_renumber"),
      ("pb_ds", "long_move/pbds"), ("ours deep", "long_move/ours_deep"),
      ("renumber deep", "long_move/ours_deep_renumber")],
     [("flat ours/renumber", "ours flat", "renumber flat"), ("flat ours/pb_ds", "ours flat", "pb_ds"),
      ("deep ours/renumber", "ours deep", "renumber deep")]),
    ("Threshold sweep: one list held near N, blocks from 2 pages against renumbering (per call)",
     [("insert blocks", "threshold/insert/blocks"), ("insert renumber", "threshold/insert/renumber"),
      ("delete blocks", "threshold/delete/blocks"), ("delete renumber", "threshold/delete/renumber")],
     [("insert blocks/renumber", "insert blocks", "insert renumber"),
      ("delete blocks/renumber", "delete blocks", "delete renumber")]),
    ("Save and restore through memory (per page)",
     [("save", "save_memory/ours_deep"), ("restore", "restore_memory/ours_deep"),
      ("save direct", "save_direct/ours_deep"), ("restore direct", "restore_direct/ours_deep"),
      ("tree::save", "save_vector/ours_deep"), ("tree::restore", "restore_vector/ours_deep"),
      ("memcpy", "memcpy/floor"), ("save calls", "save_calls/floor"), ("restore calls", "restore_calls/floor")],
     [("save/memcpy", "save", "memcpy"), ("restore/memcpy", "restore", "memcpy"),
      ("tree::save/memcpy", "tree::save", "memcpy"), ("tree::restore/memcpy", "tree::restore", "memcpy")]),
    ("Save and restore through files (per page)",
     [("save", "save_file/ours_deep"), ("restore", "restore_file/ours_deep"), ("fwrite", "fwrite/floor"),
      ("fread", "fread/floor")],
     [("save/fwrite", "save", "fwrite"), ("restore/fread", "restore", "fread")]),
]

# Columns of these structures are peers: a row of peers alone is left out.
PEERS = {"pbds", "pointer", "pointer_flat", "array", "vector", "floor"}

# The targets: (what, numerator, denominator, sizes, limit).
TARGETS = [
    ("range-for over preorder() / vector walk, every node", "walk_range_preorder/ours_deep", "walk_next/vector",
     DEEP, 3),
    ("range-for over pages() / vector walk, every page", "walk_range_pages/ours_deep", "walk_next_page/vector",
     DEEP, 3),
    ("range-for over rows() / vector walk's rows", "walk_range_rows/ours_deep", "walk_next_row/vector", DEEP, 3),
    ("tree::save into a vector / memcpy", "save_vector/ours_deep", "memcpy/floor", [1000000], 5),
    ("tree::restore from memory / memcpy", "restore_vector/ours_deep", "memcpy/floor", [1000000], 8),
    ("ZoTreeNodeCount(page, 255) / order_of_key (goal)", "count/ours_deep", "count/pbds", [1000000], 0.35),
    ("append build / pb_ds insert (goal)", "build/ours_deep", "build/pbds", [1000], 1.0),
]


def run(build, out, only=None):
    exe = os.path.join(build, "bench", "bench_compare")
    uptime = open("/proc/loadavg").read().split()[:3]
    subprocess.run([exe, f"--benchmark_repetitions={REPETITIONS}", f"--benchmark_out={out}",
                    "--benchmark_out_format=json"] + ([f"--benchmark_filter={only}"] if only else []),
                   check=True, stdout=subprocess.DEVNULL)
    memory = []
    for _ in range(0 if only else 3):
        text = subprocess.run([exe, "--memory"], check=True, capture_output=True, text=True).stdout
        memory.append([line.split() for line in text.splitlines()[1:] if line.strip()])
    with open(out) as f:
        data = json.load(f)
    data["memory_runs"] = memory
    data["load_before"] = uptime
    data["load_after"] = open("/proc/loadavg").read().split()[:3]
    with open(out, "w") as f:
        json.dump(data, f)


def load(path):
    """The run, and {(prefix, size): [ns per item of each repetition]}."""
    with open(path) as f:
        data = json.load(f)
    reps = {}
    for b in data["benchmarks"]:
        if b.get("run_type") != "iteration" or "items_per_second" not in b:
            continue
        # name/size, then what Google Benchmark adds ("iterations:N", "manual_time").
        parts = [p for p in b["run_name"].split("/") if ":" not in p and not p.endswith("_time")]
        key = ("/".join(parts[:-1]), int(parts[-1]))
        reps.setdefault(key, []).append(1e9 / b["items_per_second"])
    return data, reps


def fmt(ns):
    if ns is None:
        return ""
    if ns >= 1000:
        return f"{ns:,.0f}"
    if ns >= 10:
        return f"{ns:.1f}"
    return f"{ns:.2f}"


def spread(values):
    """min / median / max, formatted."""
    if not values:
        return ""
    return f"{fmt(min(values))} / **{fmt(statistics.median(values))}** / {fmt(max(values))}"


def ratios(reps, a, b):
    """Ratio of medians, and the lowest and highest of the ratios paired
    repetition by repetition."""
    x, y = reps.get(a), reps.get(b)
    if not x or not y:
        return None
    paired = [p / q for p, q in zip(x, y)]
    return statistics.median(x) / statistics.median(y), min(paired), max(paired)


def fmt_ratio(r):
    return "" if r is None else f"{r[0]:.2f}x ({r[1]:.2f}-{r[2]:.2f})"


def table(path):
    data, reps = load(path)
    c = data["context"]
    print(f"Run: {c.get('date', '')}, {c.get('num_cpus')} CPUs at {c.get('mhz_per_cpu')} MHz, "
          f"{REPETITIONS} repetitions; load average (1, 5, 15 min) before "
          f"{', '.join(data.get('load_before', []))}, after {', '.join(data.get('load_after', []))}")
    print("\nCells: minimum / **median** / maximum of the repetitions, ns per item. Ratios: of the medians,"
          " with the range of the ratios paired repetition by repetition.")

    targets = []
    for name, a, b, sizes, limit in TARGETS:
        for n in sizes:
            r = ratios(reps, (a, n), (b, n))
            if r is None:
                continue
            met = "yes" if r[0] <= limit else "no"
            targets.append(f"| {name} | {n:,} | {fmt(statistics.median(reps[(a, n)]))} | "
                           f"{fmt(statistics.median(reps[(b, n)]))} | {fmt_ratio(r)} | {limit}x | {met} |")
    memory = memory_table(data)
    for kind, how in (("ours_deep", "skeleton restored, pages inserted"), ("ours_restored", "whole tree restored")):
        ours = memory.get((kind, 1000000))
        if ours:
            targets.append(f"| peak bytes per page, {how} (goal) | 1,000,000 | {ours:.1f} B | pb_ds "
                           f"{memory.get(('pbds', 1000000), 0):.1f} B | | 32 B | {'yes' if ours <= 32 else 'no'} |")
    if targets:  # none in a run of some groups only
        print("\n**Targets**\n")
        print("| target | pages | ours, ns | peer, ns | ratio | limit | met |")
        print("|---|---:|---:|---:|---:|---:|:---:|")
        print("\n".join(targets))

    for title, columns, rs in WORKLOADS:
        rows = []
        prefixes = {p for _, p in columns}
        for n in sorted({size for p, size in reps if p in prefixes}):
            cells = [spread(reps.get((p, n), [])) for _, p in columns]
            if not any(reps.get((p, n)) for c, p in columns if p.split("/")[-1] not in PEERS):
                continue
            named = {c: (p, n) for c, p in columns}
            cells += [fmt_ratio(ratios(reps, named[x], named[y])) for _, x, y in rs]
            rows.append(f"| {n:,} | " + " | ".join(cells) + " |")
        if not rows:
            continue
        heads = [c for c, _ in columns] + [r for r, _, _ in rs]
        print(f"\n**{title}**\n")
        print("| pages | " + " | ".join(heads) + " |")
        print("|---:|" + "---:|" * len(heads))
        print("\n".join(rows))
        if title.startswith("Threshold sweep"):
            threshold_summary(reps)

    same_lists(data)

    if memory:
        print("\n**Memory: growth of peak resident memory (VmHWM) per page while building, median of 3 processes**\n")
        kinds = ["ours_deep", "ours_restored", "ours_flat", "pbds", "vector"]
        print("| pages | " + " | ".join(kinds) + " |")
        print("|---:|" + "---:|" * len(kinds))
        for n in SIZES:
            cells = [f"{memory[(k, n)]:.1f}" if (k, n) in memory else "" for k in kinds]
            print(f"| {n:,} | " + " | ".join(cells) + " |")
        edited_memory_table(data)


def edited_memory_table(data):
    """One flat list built by appends and then held at its length by as many
    random inserts and deletes: heap bytes per page with and without page
    blocks, and what the blocks themselves take per page."""
    heap, blocks = memory_table(data, 2), memory_table(data, 4)
    if ("flat_edited", 50000) not in heap:
        return
    print("\n**Memory: one list held by random edits, median of 3 processes (bytes per page)**\n")
    print("| pages | heap, blocks | heap, renumber | blocks alone | blocks beyond a 4-byte entry |")
    print("|---:|---:|---:|---:|---:|")
    for n in SIZES:
        if ("flat_edited", n) not in heap:
            continue
        b = blocks.get(("flat_edited", n))
        print(f"| {n:,} | {heap[('flat_edited', n)]:.1f} | {heap.get(('flat_edited_renumber', n), 0):.1f} | "
              f"{b:.2f} | {b - 4:.2f} |")


def same_lists(data):
    """Whether the page blocks path and the renumbering one, run on the same
    calls, ended with the same list: the counters pages and order (a hash of
    the page order) of each repetition, paired by name."""
    ends = {}
    for b in data["benchmarks"]:
        if b.get("run_type") != "iteration" or "order" not in b:
            continue
        name = b["run_name"]
        for renumbered, blocks in (("/ours_renumber/", "/ours/"), ("_renumber/", "/"), ("/renumber/", "/blocks/")):
            if renumbered in name:
                name = name.replace(renumbered, blocks)
                break
        ends.setdefault(name, []).append((b.get("pages"), b["order"]))
    pairs = [v for v in ends.values() if len(v) > 1]
    differ = [k for k, v in ends.items() if len(v) > 1 and len(set(v)) > 1]
    if not pairs:
        return
    if differ:
        print(f"\n**Lists differ** between blocks and renumbering in: {', '.join(sorted(differ))}")
    else:
        print(f"\nBlocks and renumbering ended with the same list in every pair ({len(pairs)} benchmarks).")


def threshold_summary(reps):
    """The smallest N of the sweep from which blocks are no slower than
    renumbering (medians) at every larger N, for inserts and deletes."""
    for edit in ("insert", "delete"):
        sizes = sorted(n for p, n in reps if p == f"threshold/{edit}/blocks")
        ok = [n for n in sizes if ratios(reps, (f"threshold/{edit}/blocks", n),
                                         (f"threshold/{edit}/renumber", n)) is not None]
        since = None
        for n in reversed(ok):
            r = ratios(reps, (f"threshold/{edit}/blocks", n), (f"threshold/{edit}/renumber", n))
            if r[0] > 1.0:
                break
            since = n
        text = f"from {since:,} pages" if since is not None else "at no size of the sweep"
        print(f"\nBlocks {edit}s no slower than renumbering (medians) {text}.")


def memory_table(data, column=3):
    """{(kind, pages): median over the memory runs} of one column: 2 heap
    bytes per page, 3 peak bytes per page, 4 bytes of page blocks per page
    (for the lists held by random edits)."""
    out = {}
    runs = data.get("memory_runs", [])
    for kind_pages in {(r[0], int(r[1])) for m in runs for r in m if len(r) > column}:
        values = [float(r[column]) for m in runs for r in m if (r[0], int(r[1])) == kind_pages and len(r) > column]
        out[kind_pages] = statistics.median(values)
    return out


def noise(path_a, path_b):
    """How far the target ratios of two runs lie apart."""
    _, a = load(path_a)
    _, b = load(path_b)
    print("| target | pages | run A | run B | difference |")
    print("|---|---:|---:|---:|---:|")
    worst = 0.0
    for name, x, y, sizes, _ in TARGETS:
        for n in sizes:
            ra, rb = ratios(a, (x, n), (y, n)), ratios(b, (x, n), (y, n))
            if ra is None or rb is None:
                continue
            diff = abs(ra[0] - rb[0]) / min(ra[0], rb[0])
            worst = max(worst, diff)
            print(f"| {name} | {n:,} | {ra[0]:.2f}x | {rb[0]:.2f}x | {diff * 100:.0f}% |")
    print(f"\nLargest difference: {worst * 100:.0f}%")


def main():
    if len(sys.argv) in (4, 5) and sys.argv[1] == "run":
        run(sys.argv[2], sys.argv[3], sys.argv[4] if len(sys.argv) == 5 else None)
        table(sys.argv[3])
    elif len(sys.argv) == 3 and sys.argv[1] == "table":
        table(sys.argv[2])
    elif len(sys.argv) == 4 and sys.argv[1] == "noise":
        noise(sys.argv[2], sys.argv[3])
    else:
        print(__doc__)
        sys.exit(2)


if __name__ == "__main__":
    main()
