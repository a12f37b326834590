#!/usr/bin/env python3
"""Summarises a folder tree of measurement files with Dask: one table of what each file holds, or of the
samples of one label across all of them.

    archive.py captures/                       # a row per file and measurement, CSV on standard output
    archive.py captures/ -o table.csv          # into a file (table.parquet: Parquet, with pyarrow)
    archive.py captures/ --label CLK           # a row per sample of the label CLK, in every file
    archive.py captures/ --scheduler tcp://10.0.0.5:8786   # on a cluster already running
    archive.py captures/ --serial              # in this process alone, without Dask

Without --scheduler a local cluster of --workers processes does the work. The files are read where they
are: the workers of a remote cluster must see the folder at the same path (a shared file system), or
--ship sends them each file's bytes. A file that cannot be read gets a row with its message in `error`.

Needs the kvfile module (python3-kvfile, or PYTHONPATH=build/python in the source tree) and, for the
cluster, Debian's python3-dask and python3-distributed.
"""

from __future__ import annotations

import argparse
import csv
import io
import os
import pathlib
import sys
from typing import Dict, Iterable, List, Optional, Sequence, Tuple, Union

import kvfile

# The table of files: a row per file and measurement.
FILE_COLUMNS = ["file", "version", "instrument", "measurement", "date", "model", "kinds", "pods",
                "timing_samples", "state_samples", "glitch_samples"] + [
    f"analyzer{a}_{field}" for a in (1, 2) for field in (
        "mode", "timing_trigger", "timing_measured", "state_trigger", "state_measured")] + ["error"]
# The table of a label's samples: a row per sample.
LABEL_COLUMNS = ["file", "measurement", "kind", "sample", "value", "trigger", "error"]

Row = Dict[str, object]
Input = Union[str, Tuple[str, bytes]]  # a path, or (its name, its bytes) with --ship


def read(item: Input) -> Tuple[str, kvfile.MeasurementFile]:
    if isinstance(item, str):
        return item, kvfile.read_measurement(item)
    name, data = item
    return name, kvfile.read_measurement(data, name=name)


def file_rows(item: Input, root: str) -> List[Row]:
    """What a file holds: a row for each of its measurements, one without a measurement for a file of
    none, one with the error alone for a file that cannot be read."""
    name = item if isinstance(item, str) else item[0]
    relative = os.path.relpath(name, root)
    try:
        _, m = read(item)
    except (kvfile.FormatError, OSError) as e:
        return [{"file": relative, "error": str(e)}]
    rows = []
    for part in (m.new, m.ref):
        if part is None:
            continue
        row: Row = {"file": relative, "version": m.version, "instrument": m.model, "measurement": part.which,
                    "date": part.date.isoformat() if part.date else part.date_text, "model": part.model,
                    "kinds": " ".join(part.kinds),
                    "pods": " ".join(str(pod.number) for pod in part.pods if pod.kinds)}
        for kind in kvfile.KINDS:
            row[f"{kind}_samples"] = sum(pod.counts.get(kind, 0) for pod in part.pods if kind in pod.kinds)
        for analyzer in part.analyzers:
            row[f"analyzer{analyzer.number}_mode"] = analyzer.mode
            for kind, status in analyzer.status.items():
                row[f"analyzer{analyzer.number}_{kind}_trigger"] = status.trigger
                row[f"analyzer{analyzer.number}_{kind}_measured"] = status.measured
        rows.append(row)
    # A file of neither measurement still has its row.
    return rows or [{"file": relative, "version": m.version, "instrument": m.model}]


def label_rows(item: Input, root: str, label: str, kind: Optional[str]) -> List[Row]:
    """The samples of the label in each measurement of the file that shows it: a row per sample with the
    label's value, and 1 under `trigger` in a trigger's row."""
    name = item if isinstance(item, str) else item[0]
    relative = os.path.relpath(name, root)
    try:
        _, m = read(item)
    except (kvfile.FormatError, OSError) as e:
        return [{"file": relative, "error": str(e)}]
    rows: List[Row] = []
    for part in (m.new, m.ref):
        if part is None:
            continue
        for shown in [kind] if kind else part.kinds:
            if shown not in part.kinds:
                continue
            names = part.columns(shown, labels=True)
            if label not in names:
                continue
            values = part.samples(shown, labels=True)[:, names.index(label)]
            marks = {t.index for t in part.triggers(shown)}
            rows.extend({"file": relative, "measurement": part.which, "kind": shown, "sample": i + 1,
                         "value": int(v), "trigger": int(i in marks)} for i, v in enumerate(values.tolist()))
            break  # the first kind that shows the label
    return rows


def rows_of(batch: Sequence[Input], root: str, label: Optional[str], kind: Optional[str]) -> List[Row]:
    out: List[Row] = []
    for item in batch:
        out.extend(label_rows(item, root, label, kind) if label else file_rows(item, root))
    return out


def measurement_files(root: pathlib.Path) -> List[str]:
    """Every *.mf (in any letter case) under the folder, in the order of their paths."""
    return sorted(str(p) for p in root.rglob("*") if p.suffix.lower() == ".mf" and p.is_file())


def batches(items: Sequence[Input], size: int) -> List[Sequence[Input]]:
    return [items[i:i + size] for i in range(0, len(items), size)]


def run_dask(items: Sequence[Input], root: str, label: Optional[str], kind: Optional[str],
             scheduler: Optional[str], workers: int, batch: int) -> List[Row]:
    from distributed import Client, LocalCluster  # pylint: disable=import-outside-toplevel

    if scheduler:
        client = Client(scheduler)
        cluster = None
    else:
        cluster = LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, host="127.0.0.1",
                               dashboard_address=None)
        client = Client(cluster)
    try:
        futures = client.map(rows_of, batches(items, batch), root=root, label=label, kind=kind, pure=False)
        rows: List[Row] = []
        for part in client.gather(futures):
            rows.extend(part)
        return rows
    finally:
        client.close()
        if cluster is not None:
            cluster.close()


def write_table(rows: Iterable[Row], columns: List[str], output: Optional[str]) -> None:
    rows = list(rows)
    if output and output.lower().endswith(".parquet"):
        try:
            import pandas  # pylint: disable=import-outside-toplevel
            import pyarrow  # noqa: F401  pylint: disable=import-outside-toplevel,unused-import
        except ImportError:
            sys.exit(f"{output} : Parquet needs pandas and pyarrow; name a .csv file instead")
        pandas.DataFrame(rows, columns=columns).to_parquet(output, index=False)
        return
    out = open(output, "w", newline="", encoding="utf-8") if output else io.TextIOWrapper(
        sys.stdout.buffer, encoding="utf-8", newline="", write_through=True)
    with out:
        writer = csv.DictWriter(out, columns, extrasaction="raise")
        writer.writeheader()
        writer.writerows(rows)


def main(argv: Optional[Sequence[str]] = None) -> int:
    parser = argparse.ArgumentParser(description="One table of a folder tree of KV6040/KV6045 measurement files.")
    parser.add_argument("folder", type=pathlib.Path, help="the folder tree of *.mf files")
    parser.add_argument("-o", "--output", help="the table: .csv (the default: standard output) or .parquet")
    parser.add_argument("--label", help="a row per sample of this label, in every file that has it")
    parser.add_argument("--kind", choices=kvfile.KINDS, help="with --label: these samples only")
    parser.add_argument("--scheduler", help="the address of a Dask scheduler (default: a local cluster)")
    parser.add_argument("--workers", type=int, default=os.cpu_count() or 2,
                        help="the local cluster's worker processes (default: one per core)")
    parser.add_argument("--batch", type=int, default=16, help="files per task (default 16)")
    parser.add_argument("--ship", action="store_true", help="send the workers the files' bytes")
    parser.add_argument("--serial", action="store_true", help="in this process, without Dask")
    args = parser.parse_args(argv)
    if not args.folder.is_dir():
        parser.error(f"{args.folder} is not a folder")
    root = str(args.folder)
    paths = measurement_files(args.folder)
    items: List[Input] = [(p, pathlib.Path(p).read_bytes()) for p in paths] if args.ship else list(paths)
    if args.serial:
        rows = rows_of(items, root, args.label, args.kind)
    else:
        rows = run_dask(items, root, args.label, args.kind, args.scheduler, max(1, args.workers),
                        max(1, args.batch))
    write_table(rows, LABEL_COLUMNS if args.label else FILE_COLUMNS, args.output)
    print(f"{len(paths)} files, {len(rows)} rows", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
