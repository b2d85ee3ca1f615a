#!/usr/bin/env python3
"""The HTML reports of hgrvet-calibrate and hgrvet-summary (--report), over the
real programs: each page parsed by a strict parser (every element closed in
order, no script, no resource outside the file, the page's own policy), every
SVG block well-formed XML in UTF-8 with a title; every number of the
coefficient, monthly, yearly and validation tables the text report's; the
totals over the days used against sums of the --export-asce file; an input in
the wrong unit marked out of its range; a station name that is not UTF-8
shown with U+FFFD; a 30-year station's page under 1 MB, and what writing it
costs against the run. With --keep DIR the pages are left there (the browser
test renders them).

Usage: report_html.py BINDIR SOURCE_DIR SCRATCH [--keep DIR]
(HGRVET_REPORT_TIMING=off leaves the cost printed but not held)"""
import html.parser
import os
import re
import shutil
import subprocess
import sys
import time
import xml.etree.ElementTree as ET

BIN, SRC, TMP = sys.argv[1], sys.argv[2], sys.argv[3]
KEEP = sys.argv[5] if len(sys.argv) > 5 and sys.argv[4] == "--keep" else None
# HGRVET_REPORT_TIMING=off: the pages only (the browser test), the cost printed but not held.
TIMING = os.environ.get("HGRVET_REPORT_TIMING", "on")
CAL = os.path.join(BIN, "hgrvet-calibrate")
SUMMARY = os.path.join(BIN, "hgrvet-summary")
HGRVET = os.path.join(BIN, "hgrvet")
# The real network records the repository keeps for its tests.
DATA = os.path.join(SRC, "tests", "kit", "weather", "data")
CSP = "default-src 'none'; style-src 'unsafe-inline'; img-src data:"
SVG_NS = "{http://www.w3.org/2000/svg}"

failures = []
checks = [0]


def check(ok, what):
    checks[0] += 1
    if not ok:
        failures.append(what)
        print("FAIL:", what)
    return ok


def run(args, cwd, status=0):
    p = subprocess.run(args, cwd=cwd, capture_output=True)
    if p.returncode != status:
        raise SystemExit("%s: status %d, expected %d\n%s" % (" ".join(map(str, args)), p.returncode, status,
                                                             p.stderr.decode("utf-8", "replace")))
    return p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace")


VOID = {"meta", "br", "hr", "img", "input", "link", "col", "area", "base", "wbr"}


class StrictPage(html.parser.HTMLParser):
    """Every element closed in the order opened; the tables by id as lists of
    rows of cell texts; no script and no reference outside the file."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stack, self.errors, self.tables, self.ids = [], [], {}, {}
        self.table, self.row, self.cell, self.pre, self.csp = None, None, None, None, None
        self.in_svg = 0

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "script" or tag == "iframe" or tag == "object" or tag == "embed":
            self.errors.append("<%s> in the page" % tag)
        for k, v in attrs:
            if k in ("src", "href", "xlink:href", "action", "srcset", "data") and not (v or "").startswith("#"):
                self.errors.append("<%s %s=%r>: a resource outside the file" % (tag, k, v))
            if k.startswith("on"):
                self.errors.append("<%s %s>: script in an attribute" % (tag, k))
            if k == "style" and "url(" in (v or ""):
                self.errors.append("<%s style>: url() outside the file" % tag)
        if tag == "meta" and a.get("http-equiv", "").lower() == "content-security-policy":
            self.csp = a.get("content")
        if "id" in a:
            self.ids[a["id"]] = tag
        if tag == "svg":
            self.in_svg += 1
        if tag == "table":
            self.table = []
            self.tables[a.get("id", "#%d" % len(self.tables))] = self.table
        elif tag == "tr" and self.table is not None:
            self.row = []
            self.table.append(self.row)
        elif tag in ("td", "th") and self.row is not None:
            self.cell = []
        elif tag == "pre":
            self.pre = []
            if "id" in a:
                self.tables["pre:" + a["id"]] = self.pre
        if tag not in VOID:
            self.stack.append(tag)

    def handle_startendtag(self, tag, attrs):
        if tag in VOID or self.in_svg:
            self.handle_starttag(tag, attrs)
            if tag not in VOID:
                self.stack.pop()
        else:
            self.errors.append("<%s/> outside SVG" % tag)

    def handle_endtag(self, tag):
        if not self.stack or self.stack[-1] != tag:
            self.errors.append("</%s> closes %s" % (tag, self.stack[-1] if self.stack else "nothing"))
            return
        self.stack.pop()
        if tag == "svg":
            self.in_svg -= 1
        if tag in ("td", "th") and self.cell is not None and self.row is not None:
            self.row.append("".join(self.cell).strip())
            self.cell = None
        elif tag == "tr":
            self.row = None
        elif tag == "table":
            self.table = None
        elif tag == "pre":
            self.pre = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell.append(data)
        if self.pre is not None:
            self.pre.append(data)
        if self.stack and self.stack[-1] == "style" and ("url(" in data or "@import" in data):
            self.errors.append("a style sheet that reaches outside the file")


def parse_page(path, what):
    raw = open(path, "rb").read()
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError as e:
        check(False, "%s: not UTF-8 (%s)" % (what, e))
        text = raw.decode("utf-8", "replace")
    check(text.startswith("<!DOCTYPE html>\n"), what + ": no doctype")
    p = StrictPage()
    p.feed(text)
    p.close()
    for e in p.errors:
        check(False, "%s: %s" % (what, e))
    check(not p.stack, "%s: elements left open: %s" % (what, p.stack))
    check(p.csp == CSP, "%s: the page's Content-Security-Policy is %r" % (what, p.csp))
    check("@page" in text and "size: A4" in text and "@media print" in text, what + ": no A4 print style")
    svgs = re.findall(r"<svg\b.*?</svg>", text, re.S)
    for i, block in enumerate(svgs):
        try:
            root = ET.fromstring(block.encode("utf-8"))
        except ET.ParseError as e:
            check(False, "%s: SVG %d is not well-formed XML: %s" % (what, i + 1, e))
            continue
        check(root.tag == SVG_NS + "svg", "%s: SVG %d has no SVG namespace" % (what, i + 1))
        title = root.find(SVG_NS + "title")
        desc = root.find(SVG_NS + "desc")
        check(title is not None and title.text and title.text.strip(), "%s: SVG %d has no title" % (what, i + 1))
        check(desc is not None and desc.text and desc.text.strip(), "%s: SVG %d has no text equivalent" % (what, i + 1))
    return text, p, svgs


def section(report, head):
    """The lines after the line starting with `head` up to the next blank line."""
    lines = report.split("\n")
    for i, line in enumerate(lines):
        if line.startswith(head):
            out = []
            for l in lines[i + 1:]:
                if not l.strip():
                    break
                out.append(l)
            return out
    return []


def cells(line):
    return line.replace("|", " ").split()


def body(table):
    """A table's rows without its head row."""
    return table[1:]


def compare_calibration(report, page, what):
    t = page.tables
    monthly = section(report, "Month  Used  Days |")
    check(len(monthly) == 12, what + ": the text report's monthly table")
    rows = body(t.get("monthly", []))
    check(len(rows) == 12, what + ": the page's monthly table has %d rows" % len(rows))
    for text_row, html_row in zip(monthly, rows):
        check(cells(text_row)[:11] == html_row[:11], "%s: monthly %s != %s" % (what, cells(text_row)[:11], html_row[:11]))
    alldays = section(report, "Month  Days |  ETos ASCE")
    rows = body(t.get("totals", []))
    check(len(alldays) == 12 and len(rows) == 12, what + ": the all-days tables")
    for text_row, html_row in zip(alldays, rows):
        picked = [html_row[i] for i in (0, 1, 2, 3, 6, 7, 8, 11)]
        check(cells(text_row) == picked, "%s: all days %s != %s" % (what, cells(text_row), picked))
    years = section(report, "Year  Days |  ETos ASCE")
    rows = body(t.get("years", []))
    check(len(years) == len(rows) and years, what + ": the yearly tables")
    for text_row, html_row in zip(years, rows):
        check(cells(text_row)[:7] == html_row, "%s: year %s != %s" % (what, cells(text_row)[:7], html_row))
    # The block as the text report prints it, digit for digit.
    lines = report.rstrip("\n").split("\n")
    i = [k for k, l in enumerate(lines) if l.startswith("Station block for COEFHGRV.DAT")]
    if i:
        check("\n".join(lines[i[0] + 1:i[0] + 4]) + "\n" == "".join(t.get("pre:block", [])),
              what + ": the block differs from the text report's")
    # Each coefficient of the monthly table is the block's: ETos the third row, ETrs the second.
    block = "".join(t.get("pre:block", [])).split("\n")
    if check(len(block) >= 3, what + ": no block on the page"):
        etrs = [block[1][6 * m:6 * m + 6].strip() for m in range(12)]
        etos = [block[2][6 * m:6 * m + 6].strip() for m in range(12)]
        got = body(t.get("monthly", []))
        check([r[3] for r in got] == etos and [r[7] for r in got] == etrs, what + ": coefficients differ from the block")


def compare_validation(report, page, what):
    val = section(report, "Year  Days |  ETos bias")
    rows = body(page.tables.get("validation", []))
    check(len(val) == len(rows) and val, what + ": validation tables (%d, %d rows)" % (len(val), len(rows)))
    for text_row, html_row in zip(val, rows):
        check(cells(text_row) == html_row, "%s: validation %s != %s" % (what, cells(text_row), html_row))


def compare_used_totals(page, asce_csv, what):
    """The totals over the days used against the --export-asce file's own days."""
    sums = {}
    lines = open(asce_csv).read().split("\n")
    head = lines[0].split(",")
    for line in lines[1:]:
        if not line:
            continue
        c = dict(zip(head, line.split(",")))
        if c["used"] != "1" or not c["hargreaves_raw_mm"] or float(c["hargreaves_raw_mm"]) <= 0:
            continue
        m = int(c["date"][5:7])
        s = sums.setdefault(m, [0, 0.0, 0.0])
        s[0] += 1
        s[1] += float(c["etos_asce_mm"])
        s[2] += float(c["etos_hargreaves_mm"])
    for m, row in enumerate(body(page.tables.get("totals", [])), start=1):
        n, asce, cal = sums.get(m, [0, 0.0, 0.0])
        tol = 0.051 + n * 0.0005  # each daily value to three decimals, each total to one
        check(abs(float(row[4]) - asce) <= tol, "%s: month %d ASCE used %s, export %.3f" % (what, m, row[4], asce))
        check(abs(float(row[5]) - cal) <= tol, "%s: month %d calibrated used %s, export %.3f" % (what, m, row[5], cal))


def compare_validation_months(page, asce_csv, what):
    """Leave-one-year-out month by month, fitted again here from the --export-asce
    file: each month's ratio of sums over the other years, to three decimals as
    the block holds it, applied to the year's used days."""
    days = []
    lines = open(asce_csv).read().split("\n")
    head = lines[0].split(",")
    for line in lines[1:]:
        if line:
            c = dict(zip(head, line.split(",")))
            if c["used"] == "1" and c["hargreaves_raw_mm"]:
                days.append((int(c["date"][:4]), int(c["date"][5:7]), float(c["etos_asce_mm"]),
                             float(c["hargreaves_raw_mm"])))
    rows = body(page.tables.get("validation-months-etos", []))
    check(rows, what + ": no validation month by month")
    for row in rows:
        year = int(row[0])
        for m in range(1, 13):
            others = [(a, h) for y, mm, a, h in days if y != year and mm == m and h > 0]
            coef = round(sum(a for a, _ in others) / sum(h for _, h in others), 3)
            errors = [coef * h - a for y, mm, a, h in days if y == year and mm == m]
            if not errors:
                check(row[m] == "-", "%s: %d-%02d has no day but shows %s" % (what, year, m, row[m]))
                continue
            bias = sum(errors) / len(errors)
            rmse = (sum(e * e for e in errors) / len(errors)) ** 0.5
            got = [float(v) for v in row[m].split(" / ")]
            check(abs(got[0] - bias) < 0.003 and abs(got[1] - rmse) < 0.003,
                  "%s: %d-%02d bias / RMSE %s, fitted here %.3f / %.3f" % (what, year, m, row[m], bias, rmse))


def keep(path, name):
    if KEEP:
        os.makedirs(KEEP, exist_ok=True)
        shutil.copyfile(path, os.path.join(KEEP, name))


def fresh(name):
    d = os.path.join(TMP, name)
    shutil.rmtree(d, ignore_errors=True)
    os.makedirs(d)
    return d


FALLON = ["--name", "FALLON AGRIMET", "--lat", "39.4575", "--elev", "1208.5m", "--wind-height", "3", "--rso", "full",
          "--column", "tmin_f=MN", "--column", "tmax_f=MX", "--column", "rs_langley=SR", "--column", "tdew_f=YM",
          "--column", "wind_mph=UA", "--column", "ignore=ETRS", "--column", "ignore=ETOS", "--missing", "NA,NO RECORD"]


def calibrate_fallon():
    d = fresh("fallon")
    shutil.copyfile(os.path.join(DATA, "fallon-2015", "FALN_Agrimet_daily_raw_2015.csv"), os.path.join(d, "f.csv"))
    out, _ = run([CAL] + FALLON + ["--export-asce", "asce.csv", "f.csv"], d)
    run([CAL] + FALLON + ["--report", "fallon.html", "f.csv"], d)
    text, page, svgs = parse_page(os.path.join(d, "fallon.html"), "fallon")
    compare_calibration(out, page, "fallon")
    compare_used_totals(page, os.path.join(d, "asce.csv"), "fallon")
    # Monthly totals (2), per day (1), the chosen year (1), five inputs against their ranges.
    check(len(svgs) == 9, "fallon: %d charts" % len(svgs))
    check("ETos per day of 2015" in text, "fallon: the daily chart is not of 2015")
    check("Every month&#39;s mean of every input lies within its range." in text or "inputs-outside" in page.ids,
          "fallon: the inputs section")
    check("inputs-outside" not in page.tables, "fallon: a real station's input marked out of range")
    for name in ("run", "coefficients", "charts", "inputs", "qc", "validation", "plausibility"):
        check(name in page.ids, "fallon: no section " + name)
    keep(os.path.join(d, "fallon.html"), "calibrate-fallon.html")
    # With the network's own ETOS and ETRS read, the page holds the comparison as the text report words it.
    net = [a if a not in ("ignore=ETRS", "ignore=ETOS") else a.replace("ignore=", "%s_net_in=" % a[-4:].lower())
           for a in FALLON]
    out, _ = run([CAL] + net + ["--report", "fallon-net.html", "f.csv"], d)
    _, page, _ = parse_page(os.path.join(d, "fallon-net.html"), "fallon against the network")
    rows = body(page.tables.get("network", []))
    lines = [l for l in out.split("\n") if l.startswith("Network   ")]
    check(len(rows) == 2 and len(lines) == 2, "fallon: network comparison rows %s, lines %s" % (rows, lines))
    for r, l in zip(rows, lines):
        want = re.match(r"Network   (\w+) against the file's (\w+) over (\d+) days: mean difference (\S+) mm/day, "
                        r"largest (\S+) on (\S+); (\d+) days? beyond", l)
        check(want is not None and list(want.groups()) == r, "fallon: network %s != %s" % (r, l))


def north_valley():
    d = fresh("north-valley")
    csv = os.path.join(SRC, "examples", "north_valley.csv")
    args = ["--name", "NORTH VALLEY (SAMPLE)", "--lat", "40:35:12", "--elev", "1500ft", "--wind-height", "3",
            "--validate", "leave-one-year-out"]
    out, _ = run([CAL] + args + ["--export-asce", "asce.csv", csv], d)
    run([CAL] + args + ["--report", "nv.html", "--report-year", "2020", csv], d)
    text, page, _ = parse_page(os.path.join(d, "nv.html"), "north valley")
    compare_calibration(out, page, "north valley")
    compare_validation(out, page, "north valley")
    compare_validation_months(page, os.path.join(d, "asce.csv"), "north valley")
    compare_used_totals(page, os.path.join(d, "asce.csv"), "north valley")
    check("ETos per day of 2020" in text, "north valley: --report-year 2020 not drawn")
    _, err = run([CAL] + args + ["--report", "x.html", "--report-year", "1999", csv], d, status=2)
    check("--report-year 1999: the data hold 2019 to 2021" in err, "north valley: --report-year 1999: " + err)
    check(not os.path.exists(os.path.join(d, "x.html")), "north valley: a refused run left its page")
    _, err = run([CAL] + args + ["--report-year", "2020", csv], d, status=2)
    check("--report-year" in err and "--report" in err, "--report-year without --report: " + err)
    keep(os.path.join(d, "nv.html"), "calibrate-north-valley.html")


def compare_qc(report, page, qc_csv, what):
    """The page's counts per check, action and month are the text report's; its
    first days of each kind are findings of the --qc-report file."""
    lines = section(report, "Check                     Action")
    rows = body(page.tables.get("qc-counts", []))
    check(len(lines) == len(rows) and rows, "%s: quality control tables (%d, %d rows)" % (what, len(lines), len(rows)))
    for text_row, html_row in zip(lines, rows):
        t = text_row.split()
        check(t[:15] == html_row[:15] and " ".join(t[15:]) == html_row[15],
              "%s: quality control %s != %s" % (what, t, html_row))
    # The shifts month by month are the all-days table's.
    totals = body(page.tables.get("totals", []))
    shift = body(page.tables.get("qc-shift", []))
    check(len(shift) == 2 and [r[1:] for r in shift] == [[t[6] for t in totals], [t[11] for t in totals]],
          what + ": the shifts of quality control and of the monthly totals differ")
    found = set()
    for line in open(qc_csv).read().split("\n")[1:]:
        c = line.split(",")
        if len(c) > 2:
            found.add((c[0], c[2], c[3]))  # date, check, action
    first = body(page.tables.get("qc-first", []))
    check(first, what + ": no first days listed")
    for r in first:
        check((r[0], r[1], r[2]) in found, "%s: %s is not a finding of the --qc-report file" % (what, r[:3]))


NETWORK = ["--name", "NETWORK TEST (SAMPLE)", "--lat", "40.5867", "--elev", "1500ft", "--date-format", "%m/%d/%Y",
           "--column", "date=Date", "--column", "tmax_f=Max Air Temp (F)", "--column", "tmin_f=Min Air Temp (F)",
           "--column", "precip_in=Precip (in)", "--column", "tdew_f=Dew Point (F)", "--column",
           "rs_wm2=Solar Rad (W/m2)", "--column", "wind_mph=Wind Speed (mph)"]


def network_fixture():
    """The network-style fixture with its planted faults: quality control's
    tables on the page are the text report's, from the same run."""
    d = fresh("network")
    csv = os.path.join(SRC, "tests", "tools", "calibrate", "data", "network_2019_2020.csv")
    out, _ = run([CAL] + NETWORK + ["--report", "net.html", "--qc-report", "qc.csv", csv], d)
    _, page, _ = parse_page(os.path.join(d, "net.html"), "network")
    compare_calibration(out, page, "network")
    compare_qc(out, page, os.path.join(d, "qc.csv"), "network")
    keep(os.path.join(d, "net.html"), "calibrate-network.html")


def holyoke_csv(windrun_divisor):
    rows = open(os.path.join(DATA, "coagmet-holyoke", "et_coagmet_2020-01-02.txt")).read().split("\n")
    out = "date,tmax_c,tmin_c,rs_wm2,wind_ms,rhmax_pct,rhmin_pct\n"
    for line in rows[1:]:
        c = line.split(",")
        if len(c) < 9:
            continue
        out += "%s,%s,%s,%s,%.3f,%.1f,%.1f\n" % (c[1], c[3], c[4], c[7], float(c[8]) / windrun_divisor,
                                                 float(c[5]) * 100, float(c[6]) * 100)
    return out


def holyoke():
    """CoAgMET's wind run (km/day) as m/s, then as km/h labelled m/s (divided by
    24, not 86.4): only the second has months marked outside the wind range."""
    args = ["--name", "HOLYOKE", "--lat", "40.49", "--elev", "1138m", "--wind-height", "2", "--accept-implausible",
            "--missing-months", "nearest"]
    for divisor, wrong in ((86.4, False), (24.0, True)):
        d = fresh("holyoke-%s" % wrong)
        open(os.path.join(d, "h.csv"), "w").write(holyoke_csv(divisor))
        run([CAL] + args + ["--report", "h.html", "h.csv"], d)
        _, page, _ = parse_page(os.path.join(d, "h.html"), "holyoke")
        marked = [r for r in body(page.tables.get("inputs-outside", [])) if r[1] == "Wind at 2 m"]
        if wrong:
            check(len(marked) == 2, "holyoke with wind in km/h: %d months marked" % len(marked))
            check(all(float(r[2]) > 8 for r in marked), "holyoke: the marked means %s" % marked)
        else:
            check(not marked, "holyoke: wind in m/s marked %s" % marked)
        if not wrong:
            keep(os.path.join(d, "h.html"), "calibrate-holyoke.html")


def not_utf8_name():
    """A weather file whose name is not UTF-8 (and holds < & >) reaches the page
    as U+FFFD and entities: the page stays UTF-8 and every element closed."""
    d = fresh("name")
    name = b"nv <&> M\xc3\xbcller \xff\xfe.csv"
    shutil.copyfile(os.path.join(SRC, "examples", "north_valley.csv"), os.path.join(d.encode(), name))
    run([CAL, "--name", "NV", "--lat", "40:35:12", "--elev", "1500ft", "--wind-height", "3", "--report", "n.html", name], d)
    text, page, _ = parse_page(os.path.join(d, "n.html"), "name")
    check("<td>nv &lt;&amp;&gt; M\u00fcller \ufffd\ufffd.csv</td>" in text, "name: the weather file's name on the page")


def thirty_years():
    d = fresh("thirty")
    csv = os.path.join(d, "net30.csv")
    subprocess.run([sys.executable, os.path.join(SRC, "bench", "gen_network.py"), "30", csv], check=True)
    args = [CAL, "--name", "THIRTY YEARS", "--lat", "40:00:00", "--elev", "100m", "--wind-height", "2", csv]
    with_report = args[:-1] + ["--report", "r30.html", csv]
    run(with_report, d)
    size = os.path.getsize(os.path.join(d, "r30.html"))
    text, page, svgs = parse_page(os.path.join(d, "r30.html"), "30 years")
    check(size < 1_000_000, "30 years: the page is %d bytes" % size)
    check("cells, darkest" in text, "30 years: the days against ASCE are not binned")
    # The processor time of each run (user and system, as the kernel counts
    # it for the child), the best of interleaved runs: other work on the
    # machine falls out.
    def cpu_seconds(argv):
        p = subprocess.Popen(argv, cwd=d, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(p.pid, 0)
        p.returncode = os.waitstatus_to_exitcode(status)
        if p.returncode != 0:
            raise SystemExit("%s: status %d" % (" ".join(argv), p.returncode))
        return usage.ru_utime + usage.ru_stime
    def share_of(plain, with_page):
        best = {False: 1e9, True: 1e9}
        for _ in range(40):
            for rep in (False, True):
                best[rep] = min(best[rep], cpu_seconds(with_page if rep else plain))
        return best[False], best[True], (best[True] - best[False]) / best[False]
    # The whole report holds the validation: the run it is measured against
    # is that of --validate; without it the share is printed as well. Other
    # work on the machine only ever adds: a share under 10 % in one of three
    # measurements is the page's own.
    validate = ["--validate", "leave-one-year-out"]
    for attempt in range(3):
        run_s, page_s, share = share_of(args[:-1] + validate + [csv], with_report[:-1] + validate + [csv])
        plain_s, plain_page_s, plain_share = share_of(args, with_report)
        print("30 years: page %d bytes, %d charts; processor time of the run with --validate %.2f ms, with --report "
              "too %.2f ms: writing the page costs %.1f %% (without --validate %.2f ms and %.2f ms: %.1f %%)"
              % (size, len(svgs), run_s * 1000, page_s * 1000, share * 100, plain_s * 1000, plain_page_s * 1000,
                 plain_share * 100))
        if share < 0.10 or TIMING == "off":
            break
    if TIMING != "off":
        check(share < 0.10, "30 years: writing the page costs %.1f %% of the run" % (share * 100))
    keep(os.path.join(d, "r30.html"), "calibrate-30-years.html")


def summary_pages():
    d = fresh("summary")
    # Two outputs of hgrvet itself: the example's daily file with the coefficients of stations 1 and 2.
    for f in ("daily.txt", "COEFHGRV.DAT"):
        shutil.copyfile(os.path.join(SRC, "examples", f), os.path.join(d, f))
    outputs = []
    for station in (1, 2):
        name = "station%d.out" % station
        subprocess.run([HGRVET], cwd=d, input=b"%d\ndaily.txt\n%s\n" % (station, name.encode()), capture_output=True)
        check(os.path.exists(os.path.join(d, name)), "summary: hgrvet wrote no " + name)
        outputs.append(name)
    src = d
    one = os.path.join(src, outputs[0])
    table, _ = run([SUMMARY, "--units", "mm", one], d)
    run([SUMMARY, "--units", "mm", "--report", "one.html", one], d)
    text, page, svgs = parse_page(os.path.join(d, "one.html"), "summary")
    rows = body(page.tables.get("months", []))
    text_rows = [l.split() for l in table.split("\n")[2:] if l.strip()]
    check(len(rows) == len(text_rows) and rows, "summary: %d rows, the table %d" % (len(rows), len(text_rows)))
    for t, h in zip(text_rows, rows):
        check(t == [c for c in h if c != ""], "summary: %s != %s" % (t, h))
    check(len(svgs) >= 2, "summary: %d charts" % len(svgs))
    keep(os.path.join(d, "one.html"), "summary-one.html")
    csv, _ = run([SUMMARY, "--units", "mm"] + [os.path.join(src, o) for o in outputs[:2]], d)
    run([SUMMARY, "--units", "mm", "--report", "all.html"] + [os.path.join(src, o) for o in outputs[:2]], d)
    text, page, svgs = parse_page(os.path.join(d, "all.html"), "summary across stations")
    rows = body(page.tables.get("stations", []))
    csv_rows = [l.split(",") for l in csv.split("\n")[1:] if l]
    check(len(rows) == len(csv_rows) and rows, "summary across: %d rows, the CSV %d" % (len(rows), len(csv_rows)))
    for c, h in zip(csv_rows, rows):
        check(c == h, "summary across: %s != %s" % (c, h))
    check(len(svgs) >= 1, "summary across: no chart")
    keep(os.path.join(d, "all.html"), "summary-stations.html")


calibrate_fallon()
network_fixture()
north_valley()
holyoke()
not_utf8_name()
thirty_years()
summary_pages()
print("%d passed, %d failed" % (checks[0] - len(failures), len(failures)))
sys.exit(1 if failures else 0)
