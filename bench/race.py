#!/usr/bin/env python3
"""Races the search and the export against their peers, whole processes alternated
in one run, and prints the medians as a Markdown table (also written to a file).

Called by bench/run, which has started the server, loaded the workload and built
the programs; see there for the arguments."""

import argparse
import datetime
import os
import platform
import statistics
import subprocess
import sys
import tempfile
import time


class Contender:
    def __init__(self, name, argv, env, stdout=subprocess.PIPE, stdin=None):
        self.name, self.argv, self.env, self.stdout, self.stdin = name, argv, env, stdout, stdin
        self.walls, self.rss, self.reports = [], [], []

    def once(self):
        # wait4 gives this child's own peak memory; each report is one line, so the
        # pipes cannot fill before it ends.
        given = open(self.stdin, "rb") if self.stdin else subprocess.DEVNULL
        start = time.perf_counter()
        proc = subprocess.Popen(self.argv, env=self.env, stdin=given, stdout=self.stdout, stderr=subprocess.PIPE)
        _, status, usage = os.wait4(proc.pid, 0)
        wall = time.perf_counter() - start
        out = proc.stdout.read() if proc.stdout else b""
        err = proc.stderr.read()
        if self.stdin:
            given.close()
        code = os.waitstatus_to_exitcode(status)
        if code != 0:
            sys.exit(f"race: {self.name} failed ({code}): {err.decode(errors='replace')}")
        report = {}
        for field in out.decode(errors="replace").split():
            key, _, value = field.partition("=")
            report[key] = value
        self.walls.append(wall)
        self.rss.append(usage.ru_maxrss)
        self.reports.append(report)
        return report

    def wall(self):
        return statistics.median(self.walls)

    def peak(self):
        return statistics.median(self.rss)

    def field(self, key):
        return statistics.median(float(r[key]) for r in self.reports)


def alternate(contenders, reps):
    for rep in range(reps):
        # Each round starts with a different contender, so none always runs after the same one.
        order = contenders[rep % len(contenders):] + contenders[:rep % len(contenders)]
        for c in order:
            c.once()


def check_rows(c, rows):
    for r in c.reports:
        if "rows" in r and int(r["rows"]) != rows:
            sys.exit(f"race: {c.name} read {r['rows']} rows, expected {rows}")


def mib(kib):
    return f"{kib / 1024:.0f}"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--reps", type=int, default=3)
    ap.add_argument("--results", required=True)
    ap.add_argument("sizes", nargs="+", help="ROWS=CODE")
    args = ap.parse_args()

    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", MYSQL_PWD=os.environ["ENSAYOS_TEST_DB_PASSWORD"])
    bench = os.path.join(args.build, "bench")
    # The command line's export reads its settings and its access code as a scheduled job
    # would: a private settings file, the code on standard input.
    settings = os.path.join(args.work, "ensayos.ini")
    with open(os.open(settings, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), "w") as f:
        f.write(f"ServerAddress={env['ENSAYOS_TEST_DB_HOST']}\nServerPort={env['ENSAYOS_TEST_DB_PORT']}\n"
                f"ServerUser={env['ENSAYOS_TEST_DB_USER']}\nServerPassword={env['ENSAYOS_TEST_DB_PASSWORD']}\n"
                f"AccessCodeHash={env['BENCH_ACCESS_HASH']}\nServerTls=off\n")
    code_file = os.path.join(args.work, "clave")
    with open(os.open(code_file, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), "w") as f:
        f.write(env["BENCH_ACCESS_CODE"] + "\n")
    lines = []

    def emit(text=""):
        print(text, flush=True)
        lines.append(text)

    emit(f"Run of {datetime.date.today().isoformat()} on {platform.node() and 'this machine'}: "
         f"{os.cpu_count()} cores, {platform.machine()}, Release build; medians of {args.reps} alternated runs "
         "of whole processes.")
    emit()
    emit("The search and its peers connect in plain, as the peers do by default; the row over TLS is "
         "the program's default (ServerTls=preferred) against this server, which offers TLS.")
    emit("Both exports write the same cells with the same default font (Arial 10), row height and text "
         "formats; the export's time runs from the grid holding its rows to the workbook in its place, the "
         "peer's counts only its libxlsxwriter calls, and the time it takes to build its cells from the rows "
         "is counted apart. The export's parts are the same copy run again into a target that keeps nothing "
         "(the grid's rows read and made sheet values) and into one that only fits the columns; the rest is "
         "the xlsx target's writing through libxlsxwriter and the file's placing.")
    emit("ensayos --export: the whole command, search and workbook, reading its settings file and the code "
         "from standard input as a scheduled job does (in plain, as the floor); set against the floor's search "
         "followed by libxlsxwriter alone, both whole processes.")
    emit("GUI gap: the longest time the program's GUI thread went without turning its event loop during "
         "the search or the export, measured by a timer that asks to run every 10 ms.")
    emit()

    for size in args.sizes:
        rows_text, code = size.split("=", 1)
        rows = int(rows_text)
        sql_file = os.path.join(args.work, f"query-{code}.sql")
        with open(sql_file, "wb") as f:
            f.write(subprocess.run([f"{bench}/search/bench_search", "--query", code], check=True,
                                   stdout=subprocess.PIPE, env=env).stdout)
        with open(sql_file) as f:
            sql = f.read()

        search = Contender("search", [f"{bench}/search/bench_search", code], env)
        search_tls = Contender("search over TLS", [f"{bench}/search/bench_search", "--tls", code], env)
        stored_floor = Contender("floor", [f"{bench}/search/search_floor", sql_file], env)
        streamed_floor = Contender("streamed floor", [f"{bench}/search/search_floor", "--stream", sql_file], env)
        client = Contender("mariadb", ["mariadb", "--no-defaults", "--batch", "--default-character-set=utf8mb4",
                                       "--host", env["ENSAYOS_TEST_DB_HOST"], "--port", env["ENSAYOS_TEST_DB_PORT"],
                                       "--user", env["ENSAYOS_TEST_DB_USER"], "tarvo", "-e", sql], env,
                           stdout=subprocess.DEVNULL)
        qsql = Contender("qsqlmodel", [f"{bench}/search/search_qsqlmodel", sql_file], env)
        out_dir = tempfile.mkdtemp(dir=args.work)
        export = Contender("export", [f"{bench}/export/bench_export", str(rows), out_dir], env)
        xlsxw = Contender("xlsxwriter", [f"{bench}/export/export_xlsxwriter", str(rows),
                                         os.path.join(out_dir, "peer.xlsx")], env)
        command = Contender("ensayos --export",
                            [f"{args.build}/sistemas/abm/ensayos", "--config", settings, "--export",
                             os.path.join(out_dir, "command.xlsx"), "--assay", code, "--from", "2000-01-01",
                             "--to", "2030-12-31"], env, stdin=code_file)

        print(f"race: {rows} rows ...", file=sys.stderr, flush=True)
        alternate([search, search_tls, stored_floor, streamed_floor, client, qsql], args.reps)
        alternate([export, xlsxw, command], args.reps)
        for c in (search, search_tls, stored_floor, streamed_floor, qsql, export, xlsxw):
            check_rows(c, rows)

        # The faster of the two raw loops is the floor; memory is set against the stored
        # one, which holds the whole result as the program once did.
        floor = min(stored_floor, streamed_floor, key=Contender.wall)
        server = floor.field("server_s")
        emit(f"### {rows:,} rows".replace(",", " "))
        emit()
        emit("| search | wall s | / floor | / mariadb | / QSqlQueryModel | peak MiB | mem / stored floor "
             "| GUI gap ms |")
        emit("|---|---:|---:|---:|---:|---:|---:|---:|")
        for c, label in ((search, "ensayos search (headless)"), (search_tls, "the same over TLS"),
                         (stored_floor, "Connector/C loop, stored"), (streamed_floor, "Connector/C loop, streamed"),
                         (client, "mariadb --batch"), (qsql, "QSqlQueryModel (QMYSQL)")):
            gap = f"{c.field('gui_gap_ms'):.0f}" if "gui_gap_ms" in c.reports[0] else ""
            name = label + (" (floor)" if c is floor else "")
            emit(f"| {name} | {c.wall():.3f} | {c.wall() / floor.wall():.2f} | {c.wall() / client.wall():.2f} | "
                 f"{c.wall() / qsql.wall():.2f} | {mib(c.peak())} | {c.peak() / stored_floor.peak():.2f} | {gap} |")
        emit()
        own = search.wall() - server
        emit(f"Search split: server (query + transfer, as the floor measures it) {server:.3f} s; "
             f"ours {own:.3f} s, of which start-up before the search {search.field('startup_s'):.3f} s "
             f"and buscarEnsayos beyond the server's part {search.field('search_s') - server:.3f} s "
             "(rows become grid rows while the next ones arrive). "
             f"Floor's own part {floor.wall() - server:.3f} s.")
        emit()
        grid_kib, peak_kib = export.field("rss_grid_kib"), export.field("rss_peak_kib")
        ours, peer, cells = export.field("export_s"), xlsxw.field("export_s"), xlsxw.field("cells_s")
        read, fit = export.field("read_s"), export.field("fit_s")
        emit("| export | export s | / xlsxwriter | / xlsxwriter with its cells | process wall s | peak MiB "
             "| grown while exporting MiB | GUI gap ms |")
        emit("|---|---:|---:|---:|---:|---:|---:|---:|")
        emit(f"| ensayos export, .xlsx target | {ours:.3f} | {ours / peer:.2f} | {ours / (peer + cells):.2f} | "
             f"{export.wall():.3f} | {mib(peak_kib)} | {mib(peak_kib - grid_kib)} | "
             f"{export.field('gui_gap_ms'):.0f} |")
        for part, label in ((read, "of which the grid's rows read and made sheet values"),
                            (fit, "of which the columns fitted"),
                            (ours - read - fit, "of which the xlsx target's writing and the file's placing")):
            emit(f"| {label} | {part:.3f} | {part / peer:.2f} | | | | | |")
        emit(f"| libxlsxwriter alone, constant memory | {peer:.3f} | 1.00 | {peer / (peer + cells):.2f} | "
             f"{xlsxw.wall():.3f} | {mib(xlsxw.peak())} | | |")
        emit(f"| its cells built from the rows | {cells:.3f} | {cells / peer:.2f} | {cells / (peer + cells):.2f} "
             "| | | | |")
        emit()
        emit(f"Export against the command line: the window's export is set against libxlsxwriter's calls "
             f"alone ({ours / peer:.2f}), the command line against whole processes, whose peer also builds "
             f"its cells from the rows ({cells:.3f} s here) and starts; set against libxlsxwriter with its "
             f"cells, the window's export comes to {ours / (peer + cells):.2f}. Beyond the peer's calls it "
             f"spends {read:.3f} s reading the grid's rows into sheet values and {fit:.3f} s fitting the "
             f"columns.")
        emit()
        raw = floor.wall() + xlsxw.wall()
        emit("| command line | wall s | / floor + xlsxwriter | peak MiB |")
        emit("|---|---:|---:|---:|")
        emit(f"| ensayos --export, search and workbook | {command.wall():.3f} | {command.wall() / raw:.2f} | "
             f"{mib(command.peak())} |")
        emit(f"| Connector/C floor, then libxlsxwriter alone | {raw:.3f} | 1.00 | "
             f"{mib(max(floor.peak(), xlsxw.peak()))} |")
        emit()

    with open(args.results, "w") as f:
        f.write("# Performance race\n\nWritten by `bench/run`; the latest run replaces it.\n\n")
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
