"""Measurement files: what they hold, their samples as numpy arrays, and mfconv's and mfprint's documents."""

from __future__ import annotations

import datetime
import functools
import html
import json
import os
import re
from dataclasses import dataclass
from typing import TYPE_CHECKING, Any, Dict, List, Optional, Sequence, Tuple, Union

from . import _native
from ._programs import STDIN, FormatError, run, run_program

if TYPE_CHECKING:  # only for the annotations: none is needed to import kvfile (numpy comes with the
    # first array the native part makes)
    import matplotlib.axes
    import numpy as np
    import numpy.typing as npt
    import pandas

KINDS = ("timing", "state", "glitch")
MEASUREMENTS = ("new", "reference")
_MONTHS = ("January", "February", "March", "April", "May", "June", "July", "August", "September",
           "October", "November", "December")
_DATE = re.compile(r"([A-Z][a-z]+) (\d{1,2}), (\d{4}) (\d{2}):(\d{2}):(\d{2})")
_PERIOD = re.compile(r"([0-9]+)(ns|us|ms|s)")
_SECTIONS = re.compile(r"[hnrs]+")

Source = Union[str, "os.PathLike[str]", "os.PathLike[bytes]", bytes, bytearray, memoryview]


def _text(document: bytes) -> str:
    # The documents are UTF-8; a label's name may come out as the file's own bytes, which stay as they
    # are (text.encode("utf-8", "surrogateescape") gives the program's bytes back).
    return document.decode("utf-8", "surrogateescape")


def _date(text: str) -> Optional[datetime.datetime]:
    """The date as the listing shows it ("May 18, 2001 21:35:28"), or None when it shows none."""
    match = _DATE.fullmatch(text)
    if match is None or match.group(1) not in _MONTHS:
        return None
    month = _MONTHS.index(match.group(1)) + 1
    day, year, hour, minute, second = (int(g) for g in match.groups()[1:])
    try:
        return datetime.datetime(year, month, day, hour, minute, second)
    except ValueError:
        return None


def _kind_index(kind: str) -> int:
    if kind not in KINDS:
        raise ValueError(f"kind {kind!r}: one of {', '.join(KINDS)}")
    return KINDS.index(kind)


def _period_option(period: Optional[str]) -> List[str]:
    if period is None:
        return []
    if not isinstance(period, str):
        raise TypeError("period: a text such as '10ns' (an integer and ns, us, ms or s)")
    return ["-t" + period]


@dataclass(frozen=True)
class Pod:
    """A pod of a measurement: its number (1 to 6), the analyzer it is assigned to (1, 2, or None when
    not assigned; `connection` is the file's code), the kinds of samples it holds and the count of its
    samples of each kind."""
    number: int
    analyzer: Optional[int]
    connection: int
    kinds: Tuple[str, ...]
    counts: Dict[str, int]


@dataclass(frozen=True)
class Status:
    """An acquisition status (files of versions 3 and 4): the trigger sample (from 1) and the number of
    samples measured."""
    trigger: int
    measured: int


@dataclass(frozen=True)
class Analyzer:
    """An analyzer of a measurement: its acquisition mode and its statuses by kind ("timing", "state")."""
    number: int
    mode: str
    status: Dict[str, Status]


@dataclass(frozen=True)
class Label:
    """A label of an analyzer's set-up: its name (UTF-8; "label_<n>" for one without a name) and its
    channels, the most significant first."""
    name: str
    analyzer: int
    number: int
    channels: Tuple[int, ...]


@dataclass(frozen=True)
class Trigger:
    """An analyzer's trigger among the samples shown: the row (from 0) and its column's name in the CSV."""
    analyzer: int
    index: int
    name: str


class Measurement:
    """One of the file's two measurements, the new or the reference one."""

    def __init__(self, reader: "_Reader", which: str, info: Dict[str, Any]) -> None:
        self._reader = reader
        self.which = which
        self.date_text: str = info["date"]
        self.date = _date(self.date_text)
        self.model: str = info["model"]
        pods = []
        for number, pod in enumerate(info["pods"], start=1):
            connection = pod["connection"]
            pods.append(Pod(number=number, analyzer=connection + 1 if connection < 2 else None,
                            connection=connection,
                            kinds=tuple(k for k, held in zip(KINDS, pod["holds"]) if held),
                            counts={k: n for k, n in zip(KINDS, pod["samples"]) if n}))
        self.pods: Tuple[Pod, ...] = tuple(pods)
        self.analyzers: Tuple[Analyzer, ...] = tuple(
            Analyzer(number=number, mode=a["mode"],
                     status={kind: Status(s["trigger"], s["measured"])
                             for kind, s in zip(("timing", "state"), a["status"]) if s["present"]})
            for number, a in enumerate(info["analyzers"], start=1))
        self.kinds: Tuple[str, ...] = tuple(k for k in KINDS if any(k in pod.kinds for pod in self.pods))

    def samples(self, kind: Optional[str] = None, *, labels: bool = False) -> npt.NDArray[np.unsignedinteger[Any]]:
        """The samples of the kind, as MeasurementFile.samples gives them for this measurement."""
        return self._reader.samples(kind, measurement=self.which, labels=labels)

    def columns(self, kind: Optional[str] = None, *, labels: bool = False) -> List[str]:
        return self._reader.columns(kind, measurement=self.which, labels=labels)

    def triggers(self, kind: Optional[str] = None) -> List[Trigger]:
        return self._reader.triggers(kind, measurement=self.which)

    def __repr__(self) -> str:
        return f"<kvfile.Measurement {self.which} of {self._reader.name!r}: {self.date_text}, {self.model}>"


class _Reader:
    """The samples of a file, shared by the file and its measurements (which hold no reference to the
    file, so that a file read and dropped is freed at once)."""

    def __init__(self, native: _native.Measurement) -> None:
        self._native = native
        self.name: str = native.name

    def _run(self, program: str, args: Sequence[str]) -> bytes:
        return run(self._native.run, program, args, self.name)

    def _which(self, measurement: str) -> int:
        if measurement not in MEASUREMENTS:
            raise ValueError(f"measurement {measurement!r}: 'new' or 'reference'")
        return MEASUREMENTS.index(measurement)

    def _kind(self, kind: Optional[str], which: int) -> int:
        """The kind's index, the first one that the measurement holds for None; a kind that it does not
        hold raises ValueError with mfconv's message."""
        index = self._native.first_kind(which == 0, which == 1) if kind is None else _kind_index(kind)
        if index < 0 or not self._native.holds(which, index):
            self._run("mfconv", ["-fc", *([] if kind is None else ["-k" + kind[0]]), "-m" + "nr"[which]])
            raise ValueError(f"{self.name} : No {kind or ''} samples in the {MEASUREMENTS[which]} measurement")
        return index

    def samples(self, kind: Optional[str] = None, *, measurement: str = "new",
                labels: bool = False) -> npt.NDArray[np.unsignedinteger[Any]]:
        """The samples of the kind (by default the first kind that the measurement holds): a row per
        sample, a column per channel (uint8, 0 or 1) of the pods that hold the kind (columns() names
        them), or with `labels` a column per label that has channels among them, its value (uint64) a
        number of its channels, the first the most significant bit: the values of mfconv's CSV. A pod
        whose samples end before the others' keeps its last value."""
        which = self._which(measurement)
        return self._native.samples(which, self._kind(kind, which), labels)

    def columns(self, kind: Optional[str] = None, *, measurement: str = "new",
                labels: bool = False) -> List[str]:
        """The names of the columns of samples(): "ch<N>" (N = 16 x (pod - 1) + bit), or the labels'."""
        which = self._which(measurement)
        return self._native.columns(which, self._kind(kind, which), labels)

    def words(self, kind: Optional[str] = None, *, measurement: str = "new") -> npt.NDArray[np.uint16]:
        """The samples as the pods' 16-bit words (uint16): a row per sample, a column per pod of pods()."""
        which = self._which(measurement)
        return self._native.words(which, self._kind(kind, which))

    def pods(self, kind: Optional[str] = None, *, measurement: str = "new") -> List[int]:
        """The pods (1 to 6) whose channels samples() shows."""
        which = self._which(measurement)
        return self._native.shown_pods(which, self._kind(kind, which))

    def triggers(self, kind: Optional[str] = None, *, measurement: str = "new") -> List[Trigger]:
        """Each analyzer's trigger among the samples of the kind, where the file records one within them."""
        which = self._which(measurement)
        return [Trigger(a, i, n) for a, i, n in self._native.triggers(which, self._kind(kind, which))]


class MeasurementFile:
    """A measurement file, read whole: `kvfile.read_measurement(path_or_bytes)`."""

    def __init__(self, source: Source, name: Optional[str] = None) -> None:
        self._native = _native.Measurement(source, name)
        self._reader = _Reader(self._native)
        self.name: str = self._native.name
        self.version: int = self._native.version
        self.model: str = self._native.instrument
        self._fields: Optional[List[Dict[str, Any]]] = None

    # The measurements and the labels are made when first asked for, not with the file: their objects are
    # made under the interpreter's lock, and a program that only wants the samples or a document of many
    # files in threads should not wait on each other for them.
    @functools.cached_property
    def new(self) -> Optional[Measurement]:
        """The new measurement, None when the file holds none."""
        return self._measurement(0, "new")

    @functools.cached_property
    def ref(self) -> Optional[Measurement]:
        """The reference measurement, None when the file holds none."""
        return self._measurement(1, "reference")

    @functools.cached_property
    def labels(self) -> Tuple[Label, ...]:
        """The labels of both analyzers, in the file's order."""
        return tuple(
            Label(name=label["name"], analyzer=label["analyzer"], number=label["number"],
                  channels=tuple(label["channels"])) for label in self._native.labels())

    def _measurement(self, which: int, name: str) -> Optional[Measurement]:
        part = self._native.measurement(which)
        return Measurement(self._reader, name, part) if part["present"] else None

    # ---- The samples

    def samples(self, kind: Optional[str] = None, *, measurement: str = "new",
                labels: bool = False) -> npt.NDArray[np.unsignedinteger[Any]]:
        """The samples of the kind (by default the first kind that the measurement holds): a row per
        sample, a column per channel (uint8, 0 or 1) of the pods that hold the kind (columns() names
        them), or with `labels` a column per label that has channels among them, its value (uint64) a
        number of its channels, the first the most significant bit: the values of mfconv's CSV. A pod
        whose samples end before the others' keeps its last value. A kind that the measurement does not
        hold raises ValueError with mfconv's message."""
        return self._reader.samples(kind, measurement=measurement, labels=labels)

    def columns(self, kind: Optional[str] = None, *, measurement: str = "new",
                labels: bool = False) -> List[str]:
        """The names of the columns of samples(): "ch<N>" (N = 16 x (pod - 1) + bit), or the labels'."""
        return self._reader.columns(kind, measurement=measurement, labels=labels)

    def words(self, kind: Optional[str] = None, *, measurement: str = "new") -> npt.NDArray[np.uint16]:
        """The samples as the pods' 16-bit words (uint16): a row per sample, a column per pod of pods()."""
        return self._reader.words(kind, measurement=measurement)

    def pods(self, kind: Optional[str] = None, *, measurement: str = "new") -> List[int]:
        """The pods (1 to 6) whose channels samples() shows."""
        return self._reader.pods(kind, measurement=measurement)

    def triggers(self, kind: Optional[str] = None, *, measurement: str = "new") -> List[Trigger]:
        """Each analyzer's trigger among the samples of the kind, where the file records one within them."""
        return self._reader.triggers(kind, measurement=measurement)

    def _which(self, measurement: str) -> int:
        return self._reader._which(measurement)  # pylint: disable=protected-access

    def _kind(self, kind: Optional[str], which: int) -> int:
        return self._reader._kind(kind, which)  # pylint: disable=protected-access

    # ---- The programs' documents

    def _run(self, program: str, args: Sequence[str]) -> bytes:
        return run(self._native.run, program, args, self.name)

    def _options(self, kind: Optional[str], measurement: str, labels: bool, period: Optional[str],
                 both: bool = True) -> List[str]:
        choices = MEASUREMENTS + (("both",) if both else ())
        if measurement not in choices:
            raise ValueError(f"measurement {measurement!r}: one of {', '.join(choices)}")
        args = ["-m" + measurement[0]]
        if kind is not None:
            args.append("-k" + KINDS[_kind_index(kind)][0])
        if labels:
            args.append("-l")
        return args + _period_option(period)

    def to_vcd(self, kind: Optional[str] = None, *, measurement: str = "new", labels: bool = False,
               period: Optional[str] = None) -> str:
        """The VCD waveform, as `mfconv -fv` writes it (measurement "both" for -mb; period such as "10ns"
        for -t10ns)."""
        return _text(self._run("mfconv", ["-fv", *self._options(kind, measurement, labels, period)]))

    def to_session(self, kind: Optional[str] = None, *, measurement: str = "new", labels: bool = False,
                   period: Optional[str] = None) -> bytes:
        """The sigrok session file, as `mfconv -fs` writes it."""
        return self._run("mfconv", ["-fs", *self._options(kind, measurement, labels, period, both=False)])

    def to_csv(self, kind: Optional[str] = None, *, measurement: str = "new", labels: bool = False,
               period: Optional[str] = None) -> str:
        """The table of samples, as `mfconv -fc` writes it."""
        return _text(self._run("mfconv", ["-fc", *self._options(kind, measurement, labels, period, both=False)]))

    def to_json(self) -> str:
        """The whole file as JSON, as `mfconv -fj` writes it for an input of this name."""
        return _text(self._native.json())

    def summary(self) -> str:
        """What the file holds, as `mfconv -fi` writes it."""
        return _text(self._run("mfconv", ["-fi"]))

    def difference(self, kind: Optional[str] = None) -> str:
        """The new measurement against the reference, as `mfconv -fd` writes it."""
        return _text(self._run("mfconv", ["-fd", *([] if kind is None else ["-k" + KINDS[_kind_index(kind)][0]])]))

    def listing(self, sections: str = "hnrs") -> str:
        """The listing of `mfprint -p<sections>`."""
        return _text(self._run("mfprint", [_sections_option(sections)]))

    @property
    def fields(self) -> List[Dict[str, Any]]:
        """The typed tree of the whole file, the "fields" of `mfconv -fj`: a node per listing line, with
        its name, offset, bytes, text, value and the nodes below it."""
        if self._fields is None:
            self._fields = json.loads(self._native.json())["fields"]
        return self._fields

    @property
    def data(self) -> bytes:
        """The file's bytes, as far as the decoder read them."""
        return self._native.data

    # ---- pandas and matplotlib

    def to_dataframe(self, kind: Optional[str] = None, *, measurement: str = "new", labels: bool = False,
                     period: Optional[str] = None) -> "pandas.DataFrame":
        """The samples as a pandas DataFrame with the columns of mfconv's CSV: indexed by the sample
        number (from 1), the time with `period` ("time_<unit>", the first sample at 0), a column per
        trigger (1 in its row), then the channels or the labels."""
        import numpy as np  # pylint: disable=import-outside-toplevel
        import pandas  # pylint: disable=import-outside-toplevel

        data = self.samples(kind, measurement=measurement, labels=labels)
        index = pandas.RangeIndex(1, len(data) + 1, name="sample")
        columns: Dict[str, Any] = {}
        if period is not None:
            match = _PERIOD.fullmatch(period)
            if match is None:
                self.to_csv(kind, measurement=measurement, period=period)  # raises with mfconv's message
                raise ValueError(f"period {period!r}: an integer and ns, us, ms or s")
            columns["time_" + match.group(2)] = np.arange(len(data), dtype=np.uint64) * np.uint64(match.group(1))
        for trigger in self.triggers(kind, measurement=measurement):
            mark = np.zeros(len(data), dtype=np.uint8)
            mark[trigger.index] = 1
            columns[trigger.name] = mark
        names = self.columns(kind, measurement=measurement, labels=labels)
        frame = pandas.DataFrame(columns, index=index)
        samples = pandas.DataFrame(data, index=index, columns=names)
        return pandas.concat([frame, samples], axis=1) if columns else samples

    def plot(self, kind: Optional[str] = None, *, measurement: str = "new", labels: bool = True,
             period: Optional[str] = None, ax: Optional["matplotlib.axes.Axes"] = None,
             columns: Optional[Sequence[str]] = None) -> "matplotlib.axes.Axes":
        """The samples as a waveform with matplotlib: a trace per label (or per channel without
        `labels`; `columns` picks some by name), the first on top, a label of several channels as its
        value (written where it changes, when that is seldom), and each analyzer's trigger as a vertical
        line. The time axis counts samples, or with `period` ("10ns") the time in its unit."""
        import matplotlib.pyplot as plt  # pylint: disable=import-outside-toplevel
        import numpy as np  # pylint: disable=import-outside-toplevel

        if labels and not any(self.columns(kind, measurement=measurement, labels=True)):
            labels = False
        data = self.samples(kind, measurement=measurement, labels=labels)
        names = self.columns(kind, measurement=measurement, labels=labels)
        widths = {label.name: len(label.channels) for label in self.labels} if labels else {}
        if columns is not None:
            picked = [names.index(c) for c in columns]
            data, names = data[:, picked], [names[i] for i in picked]
        step, unit = 1, "sample"
        if period is not None:
            match = _PERIOD.fullmatch(period)
            if match is None:
                raise ValueError(f"period {period!r}: an integer and ns, us, ms or s")
            step, unit = int(match.group(1)), match.group(2)
        if ax is None:
            _, ax = plt.subplots(figsize=(10, 0.45 * len(names) + 1.2))
        x = np.arange(len(data) + 1) * step
        rows = len(names)
        for row, name in enumerate(names):
            values = data[:, row].astype(np.float64)
            top = float(values.max()) if len(values) else 0.0
            level = values / top if top > 1 else values
            base = rows - 1 - row
            ax.stairs(base + 0.8 * level, x, baseline=None, linewidth=1.2)
            if widths.get(name, 1) > 1 and len(data) > 0:
                changes = np.flatnonzero(np.r_[True, data[1:, row] != data[:-1, row]])
                if len(changes) <= 40:
                    for i in changes:
                        ax.text(x[i] + 0.5 * step, base + 0.4, format(int(data[i, row]), "X"), fontsize=7,
                                va="center")
        for trigger in self.triggers(kind, measurement=measurement):
            ax.axvline(trigger.index * step, color="tab:red", linestyle="--", linewidth=1, label=trigger.name)
        ax.set_yticks([rows - 1 - row + 0.4 for row in range(rows)], names)
        ax.set_ylim(-0.3, rows)
        ax.set_xlim(0, len(data) * step)
        ax.set_xlabel("samples" if unit == "sample" else unit)
        part = self.new if measurement == "new" else self.ref
        chosen = KINDS[self._kind(kind, self._which(measurement))]
        ax.set_title(f"{os.path.basename(self.name)}: {chosen} samples of the {measurement} measurement"
                     + (f" ({part.date_text})" if part is not None else ""))
        return ax

    # ---- Notebooks

    def __repr__(self) -> str:
        return f"<kvfile.MeasurementFile {self.name!r}: version {self.version}, {self.model}>"

    def _repr_pretty_(self, printer: Any, cycle: bool) -> None:
        printer.text(repr(self) if cycle else self.summary().rstrip("\n"))

    def _repr_html_(self) -> str:
        return f"<pre>{html.escape(self.summary())}</pre>"


def read_measurement(source: Source, name: Optional[str] = None) -> MeasurementFile:
    """Reads a measurement file whole: a path, or its bytes. `name` is what messages call it (the path,
    or "<stdin>" for bytes). A file that is damaged or not a measurement file raises FormatError with
    mfprint's message; one that cannot be read, OSError."""
    return MeasurementFile(source, name)


def _sections_option(sections: str) -> str:
    if not isinstance(sections, str) or not _SECTIONS.fullmatch(sections):
        raise ValueError(f"sections {sections!r}: letters of h (header), n (new), r (reference), s (settings)")
    return "-p" + sections


def listing(source: Source, sections: str = "hnrs", name: Optional[str] = None) -> str:
    """The listing of `mfprint -p<sections>` of a measurement file: a path, which mfprint reads as far as
    it lists, or the file's bytes (`name` is what messages call them, "<stdin>" by default). A damaged
    file raises FormatError with mfprint's message, the listing up to there as the error's `output`; one
    that cannot be read, OSError."""
    option = _sections_option(sections)
    if isinstance(source, (str, os.PathLike)):
        path = os.fsdecode(os.fspath(source))
        argument = os.path.join(".", path) if path.startswith("-") else path
        return _text(run(lambda p, a: run_program(p, [*a, argument]), "mfprint", [option], path, FormatError,
                         path))
    data = bytes(source)
    return _text(run(lambda p, a: run_program(p, a, data), "mfprint", [option], name or STDIN, FormatError))
