#!/usr/bin/python3
"""The page through the web's own audit, Lighthouse, in Debian's Chromium:
a phone (Lighthouse's default: slow 4G and a CPU four times slower, both
simulated, 412 x 823 at a ratio of 1.75) and a desktop (--preset=desktop),
RUNS times each in turn, the page served as a static host serves it (the
content policy of scripts/serve_web.py, text and code gzipped:
scripts/spindart_drive/webserver.py).

    lighthouse_bench.py SITE [--runs N] [--lighthouse FOLDER]

Prints the medians of the four categories' scores and of the paint and
blocking metrics against their goals, the audits that lost points or that
Lighthouse could not run, and the phone runs' long tasks, where the
blocking time goes. A goal missed is
printed, not failed: the exit status is 1 only when Lighthouse could not
audit the page. Lighthouse is what scripts/install-lighthouse.sh installs;
its reports stay in a temporary folder, printed at the end."""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "scripts"))
from spindart_drive.webserver import Site  # noqa: E402

VERSION = "12.2.3"
RUNS = 3
CHROME = "/usr/bin/chromium"
CHROME_FLAGS = ["--headless=new", "--no-sandbox", "--disable-gpu",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--no-first-run"]
CATEGORIES = ("performance", "accessibility", "best-practices", "seo")
FORMS = {"mobile": [], "desktop": ["--preset=desktop"]}

# (key, label, goal on a phone, goal on a desktop, at least or at most)
SCORE_ROWS = [
    ("performance", "performance score", 95, 100, "min"),
    ("accessibility", "accessibility score", 100, 100, "min"),
    ("best-practices", "best practices score", 100, 100, "min"),
    ("seo", "SEO score", 100, 100, "min"),
]
METRIC_ROWS = [
    ("cumulative-layout-shift", "cumulative layout shift", 0.01, 0.01, "max"),
    ("total-blocking-time", "total blocking time (ms)", None, None, None),
    ("first-contentful-paint", "first contentful paint (ms)", None, None, None),
    ("largest-contentful-paint", "largest contentful paint (ms)", None, None, None),
    ("speed-index", "speed index (ms)", None, None, None),
]
TOP = 5


def audit(cli, url, form, path):
    """One Lighthouse run; the report, or None with what went wrong printed."""
    command = ["/usr/bin/node", cli, url, "--output=json", "--output-path=" + path,
               "--only-categories=" + ",".join(CATEGORIES),
               "--chrome-flags=" + " ".join(CHROME_FLAGS), "--quiet", *FORMS[form]]
    done = subprocess.run(command, env={**os.environ, "CHROME_PATH": CHROME},
                          capture_output=True, text=True, timeout=600)
    try:
        with open(path) as f:
            report = json.load(f)
    except (OSError, ValueError):
        report = None
    if done.returncode != 0 or report is None or report.get("runtimeError"):
        error = (report or {}).get("runtimeError") or done.stderr.strip()[-2000:]
        print("%s run failed (exit %d): %s" % (form, done.returncode, error), flush=True)
        return None
    return report


def figures(report):
    audits = report["audits"]
    row = {key: round(100 * report["categories"][key]["score"]) for key in CATEGORIES}
    for key, *_ in METRIC_ROWS:
        row[key] = audits[key]["numericValue"]
    return row


def met(value, goal, way):
    return goal is None or (value >= goal if way == "min" else value <= goal)


def shown(key, value):
    if key == "cumulative-layout-shift":
        return "%.3f" % value
    return "%d" % round(value)


def table(medians, runs):
    print("%-30s %-22s %-8s %-22s %-8s" % ("", "mobile", "goal", "desktop", "goal"))
    missed = []
    for key, label, goal_m, goal_d, way in SCORE_ROWS + METRIC_ROWS:
        cells = []
        for form, goal in (("mobile", goal_m), ("desktop", goal_d)):
            if form not in medians:
                cells += ["-", "-"]
                continue
            values = [r[key] for r in runs[form]]
            value = medians[form][key]
            cell = "%s (%s-%s)" % (shown(key, value), shown(key, min(values)),
                                   shown(key, max(values)))
            if goal is None:
                cells += [cell, "-"]
                continue
            cells += [cell, ("%s %s" % (">=" if way == "min" else "<=", goal)
                             if goal != 100 else "100")]
            if not met(value, goal, way):
                missed.append("goal missed: %s %s is %s, the goal %s" % (
                    form, label, shown(key, value), cells[-1]))
        print("%-30s %-22s %-8s %-22s %-8s" % (label, *cells))
    return missed


def lost_points(reports):
    """Every audit that scored below full marks in any run: those that count
    towards a category's score, those Lighthouse only flags, and those it
    could not run at all, each error told once."""
    counted, flagged, failed, titles, errors = {}, {}, {}, {}, []
    for form, form_reports in reports.items():
        for report in form_reports:
            audits = report["audits"]
            for category in CATEGORIES:
                for ref in report["categories"][category]["auditRefs"]:
                    a = audits[ref["id"]]
                    titles[ref["id"]] = a["title"]
                    if a["scoreDisplayMode"] == "error":
                        error = " ".join(a.get("errorMessage", "").split())
                        if error not in errors:
                            errors.append(error)
                        failed.setdefault((form, category, ref["id"]), []).append(
                            "error %d%s" % (errors.index(error) + 1,
                                            ", counted in the score" if ref["weight"] else ""))
                        continue
                    if a["score"] is None or a["score"] >= 1 or a["scoreDisplayMode"] in (
                            "informative", "notApplicable", "manual"):
                        continue
                    where = counted if ref["weight"] > 0 else flagged
                    where.setdefault((form, category, ref["id"]), []).append(
                        "%.2f%s" % (a["score"], (", " + a["displayValue"])
                                    if a.get("displayValue") else ""))
    for heading, where in (("count in the score", counted),
                           ("Lighthouse only flags", flagged),
                           ("Lighthouse could not run", failed)):
        print("\nAudits that %s (in how many runs: what it says, then its title):" % heading)
        if not where:
            print("  none")
        for (form, category, ref_id), seen in sorted(where.items()):
            print("  %-7s %-14s %-32s %d of %d: %s -- %s" % (
                form, category, ref_id, len(seen), len(reports[form]), seen[len(seen) // 2],
                titles[ref_id]))
    for number, error in enumerate(errors, 1):
        print("  error %d: %s" % (number, error))


def short(url, site):
    return "/" + url[len(site):] if url.startswith(site) else url


def long_tasks(reports, site):
    """The phone runs' long tasks (simulated durations, as Lighthouse counts
    the blocking time), then the main thread's work by kind and by script,
    medians over the runs."""
    print("\nLong tasks, mobile (start and duration in ms, as simulated; the top %d of each run):"
          % TOP)
    for number, report in enumerate(reports, 1):
        items = report["audits"]["long-tasks"]["details"].get("items", [])
        tasks = sorted(items, key=lambda t: -t["duration"])[:TOP]
        print("  run %d: %d long tasks, total blocking time %d ms" % (
            number, len(items), round(report["audits"]["total-blocking-time"]["numericValue"])))
        for t in tasks:
            print("    %6d ms at %6d ms  %s" % (round(t["duration"]), round(t["startTime"]),
                                                 short(t["url"], site)))

    def median_of(audit_id, name, fields):
        """Medians over the runs that list an entry, and in how many they do:
        bootup-time leaves out a script under its threshold."""
        table = {}
        for report in reports:
            for item in report["audits"][audit_id]["details"].get("items", []):
                table.setdefault(item[name], []).append([item[f] for f in fields])
        rows = [(key, [statistics.median(v[i] for v in values) for i in range(len(fields))],
                 len(values)) for key, values in table.items()]
        return sorted(rows, key=lambda r: -r[1][0])[:TOP + 2]

    n = len(reports)
    print("\nMain thread's work, mobile (mainthread-work-breakdown, ms, medians):")
    for group, (duration,), listed in median_of("mainthread-work-breakdown", "groupLabel",
                                                ["duration"]):
        print("  %-30s %7d%s" % (group, round(duration),
                                  "" if listed == n else "  (in %d of %d runs)" % (listed, n)))
    print("\nBy script, mobile (bootup-time, ms, medians of the runs that list it):"
          " total / scripting / parse and compile")
    for url, (total, scripting, parse), listed in median_of(
            "bootup-time", "url", ["total", "scripting", "scriptParseCompile"]):
        print("  %-30s %7d %7d %7d  (in %d of %d runs)" % (
            short(url, site), round(total), round(scripting), round(parse), listed, n))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("site")
    parser.add_argument("--runs", type=int, default=RUNS)
    parser.add_argument("--lighthouse", default=os.environ.get("SPINDART_LIGHTHOUSE") or
                        os.path.join(os.path.expanduser("~"), ".cache", "spindart",
                                     "lighthouse-" + VERSION))
    args = parser.parse_args()
    cli = os.path.join(args.lighthouse, "node_modules", "lighthouse", "cli", "index.js")
    if not os.path.isfile(cli):
        sys.exit("%s: no Lighthouse in %s (scripts/install-lighthouse.sh installs it)"
                 % (sys.argv[0], args.lighthouse))
    chrome = subprocess.run([CHROME, "--version"], capture_output=True, text=True).stdout.strip()
    out = tempfile.mkdtemp(prefix="spindart-lighthouse-")
    server = Site(os.path.abspath(args.site), gzip=True)
    url = server.url
    load = os.getloadavg()[0]
    start = time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime())
    reports = {form: [] for form in FORMS}
    try:
        for number in range(1, args.runs + 1):
            for form in FORMS:
                path = os.path.join(out, "%s-%d.json" % (form, number))
                report = audit(cli, url, form, path)
                if report:
                    reports[form].append(report)
    finally:
        server.close()
    reports = {form: r for form, r in reports.items() if r}
    if not reports:
        print("Lighthouse audited no run; the reports, if any, are in " + out)
        return 1
    runs = {form: [figures(r) for r in form_reports] for form, form_reports in reports.items()}
    medians = {form: {key: statistics.median(r[key] for r in form_runs) for key in form_runs[0]}
               for form, form_runs in runs.items()}

    print("\nLighthouse %s, %s; the page at %s as a static host serves it (the content"
          " policy, gzip); started %s, load average %.2f at the start and %.2f at the end."
          % (VERSION, chrome, url, start, load, os.getloadavg()[0]))
    print("Medians of %s (lowest-highest in brackets); scores x 100:" % ", ".join(
        "%d %s runs" % (len(r), form) for form, r in reports.items()))
    missed = table(medians, runs)
    index = ["%d" % statistics.median(r["environment"]["benchmarkIndex"] for r in reports[form])
             if form in reports else "-" for form in FORMS]
    print("%-30s %-22s %-8s %-22s" % ("Lighthouse's benchmark index", index[0], "", index[1]))
    warnings = {}
    for form, form_reports in reports.items():
        for r in form_reports:
            for w in r.get("runWarnings", []):
                warnings.setdefault(" ".join(w.split()), []).append(form)
    for w, forms in sorted(warnings.items()):
        print("Lighthouse warns, in %s: %s" % (", ".join(
            "%d of %d %s runs" % (forms.count(f), len(reports[f]), f)
            for f in FORMS if f in forms), w))
    lost_points(reports)
    if "mobile" in reports:
        long_tasks(reports["mobile"], url)
    print()
    for line in missed:
        print(line)
    if not missed:
        print("every goal met")
    print("The reports: " + out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
