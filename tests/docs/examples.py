#!/usr/bin/env python3
"""Runs every rexx block of the README and of the reference as a script of its own.

  examples.py REGINA SOURCE WORK [file.md ...]

Each block runs in a fresh folder under WORK, with HOME, the clipboard and the print folder
inside it and no display, and with the fixture files it names (files of tests/docs/fixtures
and examples/resources whose names appear in the block) made beside it. A block that does
not register the package itself gets the two lines that load it in front, on one line, as
the README says every script begins. It fails on an error (regina's status or anything on
the error stream) and, when a text block follows it, on output that differs from that text:
line by line, where a line of the text may hold * for any run of characters.
"""
import concurrent.futures
import fnmatch
import os
import re
import shutil
import subprocess
import sys

LOADER = "call RxFuncAdd 'Tolvane', 'Tolvanes', 'Tolvane'; call Tolvane 'LOAD'"
# The examples name their globals, events and resources plainly ('ready', 'count'), as a
# reader would; each runs with a /dev/shm of its own where the machine allows it, so they
# never meet each other's objects or those of tests running beside them.
SHM = 'mount -t tmpfs -o mode=1777 tmpfs /dev/shm && exec "$0" "$@"'
PRIVATE = ["unshare", "-m", "--propagation", "private", "sh", "-c", SHM]
if subprocess.run(PRIVATE + ["true"], capture_output=True).returncode != 0:
    PRIVATE = []


def blocks_of(path):
    """(line, lang, code lines) of every fenced block, in order."""
    out = []
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    i = 0
    while i < len(lines):
        m = re.match(r"^(\s*)```(\w*)\s*$", lines[i])
        if m:
            indent, lang, start = len(m.group(1)), m.group(2), i + 1
            code = []
            i += 1
            while i < len(lines) and not lines[i].strip().startswith("```"):
                code.append(lines[i][indent:])
                i += 1
            out.append((start, lang, code, i))
        i += 1
    return out, lines


def examples(path):
    found, lines = blocks_of(path)
    for k, (line, lang, code, end) in enumerate(found):
        if lang != "rexx":
            continue
        expected = None
        if k + 1 < len(found) and found[k + 1][1] == "text":
            between = lines[end + 1:found[k + 1][0] - 1]
            if all(not s.strip() for s in between):
                expected = found[k + 1][2]
        yield line, code, expected


def run(regina, source, work, name, line, code, expected):
    folder = os.path.join(work, "%s-%d" % (re.sub(r"\W", "_", name), line))
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(os.path.join(folder, "run"), mode=0o700)
    text = "\n".join(code)
    for fixtures in ("tests/docs/fixtures", "examples/resources"):
        d = os.path.join(source, fixtures)
        for f in os.listdir(d) if os.path.isdir(d) else []:
            if re.search(r"(?<![\w.])" + re.escape(f) + r"(?![\w])", text):
                shutil.copy(os.path.join(d, f), os.path.join(folder, f))
    script = text if re.search(r"RxFuncAdd\s+'Tolvane'", text) else LOADER + "\n" + text
    with open(os.path.join(folder, "example.rexx"), "w") as f:
        f.write(script + "\n")
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.pop("XDG_CONFIG_HOME", None)
    env.update(HOME=folder, XDG_RUNTIME_DIR=os.path.join(folder, "run"),
               CUPS_SERVER=os.path.join(folder, "no-cups.sock"))
    try:
        p = subprocess.run(PRIVATE + [regina, "./example.rexx"], cwd=folder, env=env,
                           capture_output=True, timeout=300)
    except subprocess.TimeoutExpired:
        return "did not end within 300 s"
    out = p.stdout.decode("utf-8", "replace").rstrip("\n").split("\n") if p.stdout else []
    err = p.stderr.decode("utf-8", "replace").strip()
    if p.returncode != 0 or err:
        return "status %d\n%s\n%s" % (p.returncode, "\n".join(out), err)
    if expected is not None:
        want = list(expected)
        while want and not want[-1].strip():
            want.pop()
        if len(out) != len(want) or not all(fnmatch.fnmatchcase(o, w) for o, w in zip(out, want)):
            return "printed:\n%s\nbut the text says:\n%s" % ("\n".join(out), "\n".join(want))
    return None


def main(argv):
    regina, source, work = argv[1:4]
    files = argv[4:] or (["README.md"] + sorted(
        os.path.join("docs", "reference", f) for f in os.listdir(os.path.join(source, "docs", "reference"))
        if f.endswith(".md")))
    jobs = []
    for name in files:
        for line, code, expected in examples(os.path.join(source, name)):
            jobs.append((name, line, code, expected))
    fails = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        results = pool.map(lambda j: (j, run(regina, source, work, *j)), jobs)
        for (name, line, _, expected), fault in results:
            if fault:
                fails += 1
                print("FAIL  %s:%d: %s" % (name, line, fault.replace("\n", "\n        ")))
            else:
                print("ok    %s:%d%s" % (name, line, "" if expected is not None else " (ran)"))
    print("%d examples, %d failed" % (len(jobs), fails))
    return 1 if fails or not jobs else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
