#!/usr/bin/env python3
"""Mutation testing for the library's sources under tree/.

Every mutant is a one-line change: an operator swapped, a constant moved by
one, a condition negated, or a statement deleted. The candidates are found
in a fixed order; a run draws --count of them with --seed, so the same seed,
count and sources always give the same mutants. Each mutant has an id (a
hash of its file, its line's text and its change) that stays valid while
that line is unchanged: `run --ids` replays one.

Each worker keeps a scratch copy of the sources and its own build directory
under --work; a mutant rebuilds only its file and the unit test binary, then
runs the unit suite without the slow sweeps, stopping at the first failure.
A failing test, a crash or the timeout kills the mutant; a mutant that does
not compile is stillborn and left out of the score.

  tools/mutate/mutate.py list --seed 7 --count 20
  tools/mutate/mutate.py time --seed 7               # one mutant, timed
  tools/mutate/mutate.py run --seed 7 --count 600 --jobs 8
  tools/mutate/mutate.py run --ids 3f2a9c01,77d0e4b2
  tools/mutate/mutate.py run --only 'tree/store/arena.cpp' --count 9999
  tools/mutate/mutate.py report [--equivalent tools/mutate/equivalent.txt]
"""

import argparse
import concurrent.futures
import fnmatch
import hashlib
import json
import os
import queue
import random
import re
import shutil
import signal
import subprocess
import sys
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
SOURCES = "tree"
TEST_BINARY = "tests/wvtreen_tests"
TEST_FILTER = "-*Slow*.*"

# Binary operators are written with a space on each side (clang-format), which
# tells them from pointers, references and template brackets.
BINARY_SWAPS = {
    "<": "<=", "<=": "<", ">": ">=", ">=": ">", "==": "!=", "!=": "==",
    "+": "-", "-": "+", "*": "/", "/": "*", "%": "*",
    "&": "|", "|": "&", "^": "|", "<<": ">>", ">>": "<<",
    "&&": "||", "||": "&&",
    "+=": "-=", "-=": "+=", "*=": "/=", "|=": "&=", "&=": "|=", "<<=": ">>=", ">>=": "<<=",
}
BINARY_RE = re.compile(r"(?<= )(<<=|>>=|<=|>=|==|!=|&&|\|\||<<|>>|\+=|-=|\*=|\|=|&=|[<>+\-*/%&|^])(?= )")
INCDEC_RE = re.compile(r"\+\+|--")
NOT_RE = re.compile(r"!(?=[A-Za-z_(])")
BOOL_RE = re.compile(r"\b(true|false)\b")
# A declaration (a type, then a name): deleting one does not compile.
DECL_RE = re.compile(r"^(const\s+|static\s+|constexpr\s+)*[A-Za-z_][\w:]*(<[^;=]*>)?\s*[*&]*\s+[*&]*[A-Za-z_]\w*\s*(=|;|\[|\{|\()")
INT_RE = re.compile(r"(?<![\w.])(0[xX][0-9a-fA-F]+|\d+)([uU]?[lL]{0,2}|[lL]{1,2}[uU]?)(?![\w.])")
COND_RE = re.compile(r"\b(if|while) \(")
SKIP_LINE_RE = re.compile(r"^\s*(#|static_assert\b|WVTREEN_ASSERT|//|\*|/\*)")


def code_mask(lines):
    """Per line, the text with comments and literals blanked to spaces (same
    length), so that the patterns only match code."""
    out = []
    in_block = False
    for line in lines:
        chars = list(line)
        i = 0
        n = len(chars)
        while i < n:
            if in_block:
                end = line.find("*/", i)
                stop = n if end < 0 else end + 2
                for j in range(i, stop):
                    chars[j] = " "
                in_block = end < 0
                i = stop
                continue
            c = line[i]
            if line.startswith("//", i):
                for j in range(i, n):
                    chars[j] = " "
                break
            if line.startswith("/*", i):
                in_block = True
                continue
            if c in "\"'":
                j = i + 1
                while j < n and line[j] != c:
                    j += 2 if line[j] == "\\" else 1
                for k in range(i, min(j + 1, n)):
                    chars[k] = " "
                i = j + 1
                continue
            i += 1
        out.append("".join(chars))
    return out


def matching_paren(text, open_at):
    depth = 0
    for i in range(open_at, len(text)):
        if text[i] == "(":
            depth += 1
        elif text[i] == ")":
            depth -= 1
            if depth == 0:
                return i
    return -1


def line_mutants(line, code, prev_code):
    """The (column, kind, new line) changes of one line."""
    if not code.strip() or SKIP_LINE_RE.match(line):
        return []
    found = []

    def put(col, kind, new):
        if new != line:
            found.append((col, kind, new))

    for m in BINARY_RE.finditer(code):
        op = m.group(1)
        put(m.start(), "op", line[: m.start()] + BINARY_SWAPS[op] + line[m.end():])
    for m in INCDEC_RE.finditer(code):
        swap = "--" if m.group(0) == "++" else "++"
        put(m.start(), "op", line[: m.start()] + swap + line[m.end():])
    for m in NOT_RE.finditer(code):
        put(m.start(), "cond", line[: m.start()] + line[m.end():])
    for m in BOOL_RE.finditer(code):
        swap = "false" if m.group(1) == "true" else "true"
        put(m.start(), "const", line[: m.start()] + swap + line[m.end():])
    for m in COND_RE.finditer(code):
        open_at = m.end() - 1
        close_at = matching_paren(code, open_at)
        if close_at > 0:
            inner = line[open_at + 1: close_at]
            put(m.start(), "cond", line[: open_at + 1] + "!(" + inner + ")" + line[close_at:])
    for m in INT_RE.finditer(code):
        text, suffix = m.group(1), m.group(2)
        value = int(text, 0)
        for new_value in ([1] if value == 0 else [value + 1, value - 1]):
            new_text = hex(new_value) if text.lower().startswith("0x") else str(new_value)
            put(m.start(), "const", line[: m.start()] + new_text + suffix + line[m.end():])
    stripped = code.strip()
    # A whole statement on its own line: the previous line of code ended one.
    if stripped.endswith(";") and prev_code.rstrip().endswith((";", "{", "}", ":")):
        if (not re.match(r"(return|break|continue)\b", stripped) and not DECL_RE.match(stripped)
                and ("(" in stripped or "=" in stripped)):
            indent = line[: len(line) - len(line.lstrip())]
            put(len(indent), "delete", indent + "; // deleted")
    return found


def mutant_id(path, line_text, col, new_line):
    key = f"{path}\0{line_text}\0{col}\0{new_line}".encode()
    return hashlib.sha1(key).hexdigest()[:8]


def candidates(root=ROOT):
    """Every mutant of tree/, in a fixed order."""
    result = []
    for path in sorted((root / SOURCES).rglob("*.cpp")):
        rel = path.relative_to(root).as_posix()
        lines = path.read_text().split("\n")
        codes = code_mask(lines)
        prev = ""
        for number, (line, code) in enumerate(zip(lines, codes), start=1):
            for col, kind, new in line_mutants(line, code, prev):
                result.append({
                    "id": mutant_id(rel, line, col, new), "file": rel, "line": number,
                    "kind": kind, "old": line, "new": new,
                })
            if code.strip():
                prev = code
    return result


def draw(seed, count, only=None):
    patterns = only.split(",") if only else []
    pool = [m for m in candidates() if not patterns or any(fnmatch.fnmatch(m["file"], p) for p in patterns)]
    if count >= len(pool):
        return pool
    return sorted(random.Random(seed).sample(pool, count), key=lambda m: (m["file"], m["line"]))


def by_ids(ids):
    pool = {m["id"]: m for m in candidates()}
    missing = [i for i in ids if i not in pool]
    if missing:
        sys.exit(f"unknown mutant ids (their lines changed?): {', '.join(missing)}")
    return [pool[i] for i in ids]


# ---- Scratch copies ----

def tracked_files():
    out = subprocess.run(["git", "ls-files", "-co", "--exclude-standard"], cwd=ROOT,
                         check=True, capture_output=True, text=True).stdout
    return [f for f in out.splitlines() if (ROOT / f).is_file()]


def sync_copy(dest):
    """Brings dest's sources up to date, writing only files that differ so
    that an incremental build recompiles only what changed."""
    for rel in tracked_files():
        src, dst = ROOT / rel, dest / rel
        data = src.read_bytes()
        if dst.is_file() and dst.read_bytes() == data:
            continue
        dst.parent.mkdir(parents=True, exist_ok=True)
        dst.write_bytes(data)
        shutil.copymode(src, dst)


def touch_newer(path):
    now = time.time_ns()
    os.utime(path, ns=(now, now))


class Worker:
    def __init__(self, work, index):
        self.src = work / f"w{index}" / "src"
        self.build = work / f"w{index}" / "build"

    def prepare(self, jobs):
        self.src.mkdir(parents=True, exist_ok=True)
        sync_copy(self.src)
        if not (self.build / "build.ninja").exists():
            subprocess.run(["cmake", "-S", str(self.src), "-B", str(self.build), "-G", "Ninja",
                            "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DWVTREEN_ASSERTS=ON", "-DWVTREEN_BENCH=OFF",
                            "-DWVTREEN_TOOLS=OFF", "-DWVTREEN_QT=OFF", "-DWVTREEN_WERROR=OFF"],
                           check=True, capture_output=True)
        # A second try: a first build on a loaded machine can fail for
        # want of memory; a real fault fails both.
        if not self.compile(jobs) and not self.compile(jobs):
            sys.exit(f"the unmutated sources do not build in {self.build}")

    def compile(self, jobs=1):
        done = subprocess.run(["ninja", "-C", str(self.build), f"-j{jobs}", TEST_BINARY],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return done.returncode == 0

    def test(self, timeout):
        env = dict(os.environ, WVTREEN_TEST_TMP=str(self.build / "tests"))
        proc = subprocess.Popen([str(self.build / TEST_BINARY), f"--gtest_filter={TEST_FILTER}",
                                 "--gtest_fail_fast", "--gtest_brief=1"], cwd=self.build / "tests", env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, start_new_session=True)
        try:
            out, _ = proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.communicate()
            return "timeout", ""
        if proc.returncode == 0:
            return "survived", ""
        failed = re.findall(r"\[  FAILED  \] (\S+)", out.decode(errors="replace"))
        return "killed", failed[0] if failed else f"exit {proc.returncode}"

    def try_mutant(self, mutant, timeout):
        path = self.src / mutant["file"]
        original = path.read_text()
        lines = original.split("\n")
        if lines[mutant["line"] - 1] != mutant["old"]:
            return dict(mutant, result="error", detail="line changed")
        lines[mutant["line"] - 1] = mutant["new"]
        start = time.monotonic()
        try:
            path.write_text("\n".join(lines))
            touch_newer(path)
            if not self.compile():
                result, detail = "stillborn", ""
            else:
                result, detail = self.test(timeout)
        finally:
            path.write_text(original)
            touch_newer(path)
        return dict(mutant, result=result, detail=detail, seconds=round(time.monotonic() - start, 1))


def run_mutants(mutants, args):
    work = Path(args.work).resolve()
    workers = [Worker(work, i) for i in range(min(args.jobs, max(1, len(mutants))))]
    print(f"preparing {len(workers)} scratch copies in {work}", flush=True)
    with concurrent.futures.ThreadPoolExecutor(len(workers)) as pool:
        list(pool.map(lambda w: w.prepare(args.build_jobs), workers))
    # Workers take runs of neighbouring mutants (sorted by file), so that a
    # file mutated twice in a row is recompiled once per mutant, not twice.
    chunk = max(1, len(mutants) // (len(workers) * 4))
    todo = queue.Queue()
    for i in range(0, len(mutants), chunk):
        todo.put(mutants[i: i + chunk])
    results = []
    lock = threading.Lock()
    started = time.monotonic()
    with open(work / "results.jsonl", "w") as log:
        def serve(worker):
            while True:
                try:
                    batch = todo.get_nowait()
                except queue.Empty:
                    break
                for m in batch:
                    r = worker.try_mutant(m, args.timeout)
                    with lock:
                        results.append(r)
                        log.write(json.dumps(r) + "\n")
                        log.flush()
                        print(f"{r['id']} {r['result']:9} {r.get('seconds', 0):5}s {r['file']}:{r['line']} "
                              f"{r['kind']}", flush=True)
            worker.compile()  # leave the copy built from clean sources
        with concurrent.futures.ThreadPoolExecutor(len(workers)) as pool:
            list(pool.map(serve, workers))
    meta = {"seed": args.seed, "count": len(mutants), "candidates": len(candidates()),
            "seconds": round(time.monotonic() - started), "jobs": len(workers)}
    (work / "run.json").write_text(json.dumps(meta) + "\n")
    print(json.dumps(meta))
    return results


# ---- Reports ----

def load_equivalent(path):
    """ids argued equivalent (or only a matter of speed): one per line, the
    id first, then the argument; # starts a comment."""
    known = {}
    if path and Path(path).exists():
        for line in Path(path).read_text().splitlines():
            line = line.strip()
            if line and not line.startswith("#"):
                mid, _, why = line.partition(" ")
                known[mid] = why.strip()
    return known


def report(results, equivalent):
    files = {}
    for r in results:
        f = files.setdefault(r["file"], {"killed": 0, "survived": 0, "equivalent": 0, "stillborn": 0})
        if r["result"] in ("killed", "timeout"):
            f["killed"] += 1
        elif r["result"] == "survived":
            f["equivalent" if r["id"] in equivalent else "survived"] += 1
        else:
            f["stillborn"] += 1
    print("| file | mutants | stillborn | equivalent | killed | survived | score |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    total = {"killed": 0, "survived": 0, "equivalent": 0, "stillborn": 0}
    for name in sorted(files):
        f = files[name]
        for k in total:
            total[k] += f[k]
        print(row(name, f))
    print(row("**all**", total))
    survivors = [r for r in results if r["result"] == "survived"]
    if survivors:
        print("\nSurvivors:")
    for r in sorted(survivors, key=lambda r: (r["file"], r["line"])):
        why = equivalent.get(r["id"], "NOT ARGUED")
        print(f"- `{r['id']}` {r['file']}:{r['line']}: `{r['old'].strip()}` -> `{r['new'].strip()}`: {why}")


def row(name, f):
    live = f["killed"] + f["survived"]
    n = live + f["equivalent"] + f["stillborn"]
    score = f"{100.0 * f['killed'] / live:.1f}%" if live else "-"
    return (f"| {name} | {n} | {f['stillborn']} | {f['equivalent']} | {f['killed']} | {f['survived']} "
            f"| {score} |")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="verb", required=True)
    for verb in ("list", "time", "run"):
        p = sub.add_parser(verb)
        p.add_argument("--seed", type=int, default=1)
        p.add_argument("--count", type=int, default=1 if verb == "time" else 500)
        p.add_argument("--ids", help="comma-separated mutant ids instead of a draw")
        p.add_argument("--only", help="draw from the files matching these patterns (tree/store/*.cpp,tree/edit/*)")
        p.add_argument("--jobs", type=int, default=1 if verb == "time" else 8)
        p.add_argument("--build-jobs", type=int, default=2, help="ninja jobs per worker for the first build")
        p.add_argument("--timeout", type=float, default=60, help="seconds per mutant's test run")
        p.add_argument("--work", default=str(ROOT / "build-mutate"))
    p = sub.add_parser("report")
    p.add_argument("--work", default=str(ROOT / "build-mutate"))
    p.add_argument("--equivalent", default=str(ROOT / "tools/mutate/equivalent.txt"))
    args = parser.parse_args()

    if args.verb == "report":
        log = Path(args.work) / "results.jsonl"
        results = [json.loads(l) for l in log.read_text().splitlines() if l.strip()]
        meta = Path(args.work) / "run.json"
        if meta.exists():
            print(f"run: {meta.read_text().strip()}\n")
        report(results, load_equivalent(args.equivalent))
        return
    mutants = by_ids(args.ids.split(",")) if args.ids else draw(args.seed, args.count, args.only)
    if args.verb == "list":
        for m in mutants:
            print(f"{m['id']} {m['file']}:{m['line']} {m['kind']}\n  - {m['old'].strip()}\n  + {m['new'].strip()}")
        print(f"{len(mutants)} of {len(candidates())} candidates")
        return
    results = run_mutants(mutants, args)
    report(results, load_equivalent(ROOT / "tools/mutate/equivalent.txt"))


if __name__ == "__main__":
    main()
