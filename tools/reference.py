#!/usr/bin/env python3
"""The function reference: docs/reference/*.md is its one source, and this makes the rest.

  reference.py readme [--check]   the README's table of functions (between its two markers)
  reference.py man OUTDIR         man pages: tolvanes(7), one page a function in section 3,
                                  tvres(1) and tvstore(1)
  reference.py html OUT           the whole reference as one HTML page
  reference.py check              every function of the list and of the companion has an
                                  entry with its summary and its parts, and the README's
                                  table is the one the reference makes

A family file holds "# Title", a paragraph or two, then one "## Name" entry a function: its
first paragraph is the summary (for the package's functions the text of
src/frame/functions.def), then "### Synopsis", "### Arguments", "### Answers",
"### Variables" (when it reads or sets any) and "### Example". README.md (the overview) and
the tool pages tvres.md and tvstore.md are pages of their own.
"""
import html
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
REF = os.path.join(ROOT, "docs", "reference")
VERSION_RE = re.compile(r"project\(Tolvanes VERSION ([0-9.]+)")
TABLE_BEGIN = "<!-- functions table: made by tools/reference.py readme from docs/reference -->"
TABLE_END = "<!-- end of the functions table -->"
NEEDED = ["Synopsis", "Arguments", "Answers", "Example"]
# Family files in the order of the reference page; the overview and tool pages stand apart.
PAGES = {"README.md", "tvres.md", "tvstore.md"}


def version():
    with open(os.path.join(ROOT, "CMakeLists.txt")) as f:
        return VERSION_RE.search(f.read()).group(1)


def listed_functions():
    """(name, summary) of src/frame/functions.def, in registration order."""
    out = []
    with open(os.path.join(ROOT, "src", "frame", "functions.def")) as f:
        for line in f:
            m = re.match(r'\s*TV_FN\((\w+),\s*"(.*)"\)\s*$', line)
            if m:
                out.append((m.group(1), m.group(2).replace('\\"', '"')))
    return out


def companion_functions():
    with open(os.path.join(ROOT, "src", "dialogs", "dialogs.def")) as f:
        return re.findall(r"^TV_FN\((Tv\w+),", f.read(), re.M)


class Entry:
    def __init__(self, name, family, family_file):
        self.name = name
        self.family = family
        self.family_file = family_file
        self.summary = ""
        self.sections = []  # (title, lines)
        self.line = 0


def family_files():
    return sorted(f for f in os.listdir(REF) if f.endswith(".md") and f not in PAGES)


def read_entries():
    entries = []
    for fname in family_files():
        family = ""
        cur = None
        section = None
        with open(os.path.join(REF, fname)) as f:
            lines = f.read().split("\n")
        i = 0
        in_code = False
        for n, line in enumerate(lines, 1):
            if line.startswith("```"):
                in_code = not in_code
            if not in_code and line.startswith("# "):
                family = line[2:].strip()
                continue
            if not in_code and line.startswith("## "):
                cur = Entry(line[3:].strip(), family, fname)
                cur.line = n
                entries.append(cur)
                section = None
                continue
            if cur is None:
                continue
            if not in_code and line.startswith("### "):
                section = (line[4:].strip(), [])
                cur.sections.append(section)
                continue
            if section is None:
                if line.strip() and not cur.summary:
                    cur.summary = line.strip()
                continue
            section[1].append(line)
    return entries


def readme_table(entries):
    by_name = {e.name: e for e in entries}
    rows = ["| # | Function | What it does | Here |", "|---|---|---|---|"]
    for i, (name, _) in enumerate(listed_functions(), 1):
        e = by_name.get(name)
        rows.append("| %d | `%s` | %s | yes |" % (i, name, e.summary if e else "(no entry)"))
    return "\n".join(rows)


def readme_with_table(text, entries):
    b = text.find(TABLE_BEGIN)
    e = text.find(TABLE_END)
    if b < 0 or e < b:
        raise SystemExit("README.md: the table's markers are missing")
    return text[: b + len(TABLE_BEGIN)] + "\n\n" + readme_table(entries) + "\n\n" + text[e:]


# --- a small reader of the Markdown the reference uses ---------------------------------------

def blocks(lines):
    """Paragraphs, lists, code and headings of some Markdown lines, as (kind, payload)."""
    out = []
    para = []
    items = []
    i = 0

    def flush():
        if para:
            out.append(("p", " ".join(s.strip() for s in para)))
            para.clear()
        if items:
            out.append(("ul", [" ".join(s.strip() for s in it) for it in items]))
            items.clear()

    while i < len(lines):
        line = lines[i]
        if line.startswith("```"):
            flush()
            lang = line[3:].strip()
            code = []
            i += 1
            while i < len(lines) and not lines[i].startswith("```"):
                code.append(lines[i])
                i += 1
            out.append(("code", (lang, code)))
        elif re.match(r"#{1,4} ", line):
            flush()
            level = len(line) - len(line.lstrip("#"))
            out.append(("h%d" % level, line[level + 1:].strip()))
        elif not line.strip():
            flush()
        elif re.match(r"\s*[-*] ", line) and not para:
            if items and not line.startswith("- ") and not line.startswith("* "):
                items[-1].append(line.strip()[2:])
            else:
                items.append([line.strip()[2:]])
        elif items and line.startswith("  "):
            items[-1].append(line)
        else:
            if items:
                flush()
            para.append(line)
        i += 1
    flush()
    return out


def inline_man(text):
    text = text.replace("\\", "\\e")
    parts = re.split(r"(`[^`]*`)", text)
    out = []
    for p in parts:
        if p.startswith("`") and p.endswith("`") and len(p) >= 2:
            out.append("\\fB" + p[1:-1].replace("-", "\\-") + "\\fR")
        else:
            p = re.sub(r"\*\*([^*]+)\*\*", r"\\fB\1\\fR", p)
            p = re.sub(r"\[([^\]]+)\]\(([^)]+)\)", r"\1 (\2)", p)
            out.append(p.replace("-", "\\-"))
    s = "".join(out)
    return s


def man_line(s):
    # A line that starts with a period or an apostrophe would be read as a request.
    return "\\&" + s if s[:1] in (".", "'") else s


def man_blocks(bl):
    out = []
    for kind, payload in bl:
        if kind == "p":
            out += [".PP", man_line(inline_man(payload))]
        elif kind == "ul":
            for it in payload:
                out += [".IP \\(bu 2", man_line(inline_man(it))]
        elif kind == "code":
            if payload[0] == "text":
                out += [".PP", "It prints:"]
            out += [".PP", ".RS 4", ".nf"]
            for c in payload[1]:
                out.append(man_line(c.replace("\\", "\\e").replace("-", "\\-")))
            out += [".fi", ".RE"]
        elif kind in ("h1", "h2"):
            out += [".SH " + inline_man(payload.upper())]
        else:
            out += [".SS " + inline_man(payload)]
    return out


def man_head(name, section, summary):
    return ['.TH "%s" "%s" "" "Tolvanes %s" "Tolvanes"' % (name.upper(), section, version()),
            ".SH NAME", "%s \\- %s" % (name, inline_man(summary))]


def entry_man(e, entries):
    out = man_head(e.name, "3", e.summary)
    for title, lines in e.sections:
        out += [".SH " + title.upper()] + man_blocks(blocks(lines))
    kin = [x.name for x in entries if x.family_file == e.family_file and x.name != e.name]
    out += [".SH SEE ALSO", ", ".join("\\fB%s\\fR(3)" % k for k in kin + ["tolvanes"]).replace("tolvanes\\fR(3)", "tolvanes\\fR(7)")]
    return "\n".join(out) + "\n"


def page_man(fname, name, section, summary, extra=None):
    with open(os.path.join(REF, fname)) as f:
        lines = f.read().split("\n")
    if lines and lines[0].startswith("# "):
        lines = lines[1:]
    bl = blocks(lines)
    out = man_head(name, section, summary)
    if bl and not bl[0][0].startswith("h"):
        out.append(".SH DESCRIPTION")
    out += man_blocks(bl)
    if extra:
        out += extra
    return "\n".join(out) + "\n"


def write_man(outdir, entries):
    for sub in ("man1", "man3", "man7"):
        os.makedirs(os.path.join(outdir, sub), exist_ok=True)
    for e in entries:
        with open(os.path.join(outdir, "man3", e.name + ".3"), "w") as f:
            f.write(entry_man(e, entries))
    # The functions by family, each with what its file says of the whole family.
    listing = [".SH FUNCTIONS"]
    for fname in family_files():
        with open(os.path.join(REF, fname)) as f:
            lines = f.read().split("\n")
        head = lines[:next((i for i, l in enumerate(lines) if l.startswith("## ")), len(lines))]
        title = next((l[2:].strip() for l in head if l.startswith("# ")), fname)
        listing += [".SS " + inline_man(title)]
        listing += man_blocks(blocks([l for l in head if not l.startswith("# ")]))
        for e in entries:
            if e.family_file == fname:
                listing += [".TP", "\\fB%s\\fR(3)" % e.name, inline_man(e.summary)]
    listing += [".SH SEE ALSO", "\\fBregina\\fR(1), \\fBtvres\\fR(1), \\fBtvstore\\fR(1)"]
    with open(os.path.join(outdir, "man7", "tolvanes.7"), "w") as f:
        f.write(page_man("README.md", "tolvanes", "7", "REXX function package for Regina", listing))
    tools = {"tvres": "build resource tables for programs and resource modules",
             "tvstore": "list the live named objects of the user"}
    for tool, summary in tools.items():
        with open(os.path.join(outdir, "man1", tool + ".1"), "w") as f:
            f.write(page_man(tool + ".md", tool, "1", summary,
                             [".SH SEE ALSO", "\\fBtolvanes\\fR(7)"]))


def inline_html(text):
    parts = re.split(r"(`[^`]*`)", text)
    out = []
    for p in parts:
        if p.startswith("`") and p.endswith("`") and len(p) >= 2:
            out.append("<code>" + html.escape(p[1:-1]) + "</code>")
        else:
            p = html.escape(p, quote=False)
            p = re.sub(r"\*\*([^*]+)\*\*", r"<b>\1</b>", p)
            p = re.sub(r"\[([^\]]+)\]\(([^)]+)\)", r'<a href="\2">\1</a>', p)
            out.append(p)
    return "".join(out)


def html_blocks(bl):
    out = []
    for kind, payload in bl:
        if kind == "p":
            out.append("<p>" + inline_html(payload) + "</p>")
        elif kind == "ul":
            out.append("<ul>" + "".join("<li>" + inline_html(i) + "</li>" for i in payload) + "</ul>")
        elif kind == "code":
            if payload[0] == "text":
                out.append("<p>It prints:</p>")
            out.append("<pre>" + html.escape("\n".join(payload[1])) + "</pre>")
        else:
            level = int(kind[1])
            ident = payload if level == 2 else ""
            attr = ' id="%s"' % html.escape(ident) if ident else ""
            out.append("<h%d%s>%s</h%d>" % (level, attr, inline_html(payload), level))
    return out


def write_html(path, entries):
    body = []
    with open(os.path.join(REF, "README.md")) as f:
        body += html_blocks(blocks(f.read().split("\n")))
    body.append("<h1>Functions</h1><ul>")
    for e in entries:
        body.append('<li><a href="#%s"><code>%s</code></a>: %s</li>' % (e.name, e.name, inline_html(e.summary)))
    body.append("</ul>")
    for fname in family_files() + ["tvres.md", "tvstore.md"]:
        with open(os.path.join(REF, fname)) as f:
            body += html_blocks(blocks(f.read().split("\n")))
    with open(path, "w") as f:
        f.write("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Tolvanes %s reference</title>"
                "<style>body{max-width:50em;margin:auto;font-family:sans-serif}pre{background:#f4f4f4;padding:.5em}"
                "</style></head><body>\n%s\n</body></html>\n" % (version(), "\n".join(body)))


def check(entries):
    faults = []
    names = [e.name for e in entries]
    listed = listed_functions()
    wanted = [n for n, _ in listed] + companion_functions()
    for n in wanted:
        if names.count(n) != 1:
            faults.append("%s: %d entries in docs/reference (want one)" % (n, names.count(n)))
    for n in names:
        if n not in wanted:
            faults.append("%s: an entry for no function of the package or the companion" % n)
    summaries = dict(listed)
    for e in entries:
        where = "docs/reference/%s:%d: %s" % (e.family_file, e.line, e.name)
        if e.name in summaries and e.summary != summaries[e.name]:
            faults.append('%s: summary "%s", but functions.def says "%s"' % (where, e.summary, summaries[e.name]))
        if not e.summary:
            faults.append("%s: no summary" % where)
        titles = [t for t, _ in e.sections]
        for t in NEEDED:
            if t not in titles:
                faults.append("%s: no %s" % (where, t))
        for t, lines in e.sections:
            if not any(l.strip() for l in lines):
                faults.append("%s: %s is empty" % (where, t))
    with open(os.path.join(ROOT, "README.md")) as f:
        text = f.read()
    if TABLE_BEGIN in text and readme_with_table(text, entries) != text:
        faults.append("README.md: the table of functions is not the reference's; run tools/reference.py readme")
    elif TABLE_BEGIN not in text:
        faults.append("README.md: no table markers")
    return faults


def main(argv):
    entries = read_entries()
    if len(argv) >= 2 and argv[1] == "readme":
        path = os.path.join(ROOT, "README.md")
        with open(path) as f:
            text = f.read()
        new = readme_with_table(text, entries)
        if "--check" in argv:
            return 0 if new == text else 1
        with open(path, "w") as f:
            f.write(new)
        return 0
    if len(argv) == 3 and argv[1] == "man":
        write_man(argv[2], entries)
        return 0
    if len(argv) == 3 and argv[1] == "html":
        write_html(argv[2], entries)
        return 0
    if len(argv) == 2 and argv[1] == "check":
        faults = check(entries)
        for f in faults:
            print(f)
        print("%d entries, %d faults" % (len(entries), len(faults)))
        return 1 if faults else 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
