"""Measurement files through the module against the programs' own outputs, on every example file and on
random files of every version: every document to the byte (or the program's message where it refuses),
the samples against mfconv's CSV, what the file holds against its summary, the tree against its JSON."""

from __future__ import annotations

import csv
import datetime
import io
import itertools
import json
import pathlib
import re
import warnings
from typing import Iterator, List, Optional, Tuple

import numpy as np
import pytest

import kvfile
from conftest import MEASUREMENT_EXAMPLES, program

KIND_CHOICES = (None, "timing", "state", "glitch")


def files(random_measurements: List[pathlib.Path]) -> Iterator[pathlib.Path]:
    yield from MEASUREMENT_EXAMPLES
    yield from random_measurements


def options(kind: Optional[str], measurement: str, labels: bool, period: Optional[str]) -> List[str]:
    """mfconv's options for the module's arguments."""
    return (["-m" + measurement[0]] + (["-k" + kind[0]] if kind else []) + (["-l"] if labels else [])
            + (["-t" + period] if period else []))


def same_as_program(call, args: List[str]) -> None:
    """The document the call makes is the program's (its bytes), or the call raises ValueError with the
    program's message when the program refuses; the program's notes come as ProgramWarnings."""
    expected = program("mfconv", args)
    if expected.status != 0:
        with pytest.raises(ValueError) as raised:
            call()
        assert not isinstance(raised.value, kvfile.FormatError)
        assert str(raised.value) == expected.message
        return
    with warnings.catch_warnings(record=True) as notes:
        warnings.simplefilter("always")
        document = call()
    got = document if isinstance(document, bytes) else document.encode("utf-8", "surrogateescape")
    assert got == expected.out, f"mfconv {' '.join(args)}"
    assert [str(n.message) for n in notes] == expected.message.splitlines()


@pytest.fixture(scope="module")
def every_file(random_measurements: List[pathlib.Path]) -> List[pathlib.Path]:
    return list(files(random_measurements))


def test_documents_are_the_programs(every_file: List[pathlib.Path]) -> None:
    for path in every_file:
        m = kvfile.read_measurement(path)
        name = str(path)
        assert m.summary().encode() == program("mfconv", ["-fi", name]).out
        assert m.difference().encode() == program("mfconv", ["-fd", name]).out
        assert m.to_json().encode("utf-8", "surrogateescape") == program("mfconv", ["-fj", name]).out
        listing = program("mfprint", ["-p", name]).out
        assert m.listing().encode("utf-8", "surrogateescape") == listing
        assert kvfile.listing(path).encode("utf-8", "surrogateescape") == listing
        assert kvfile.listing(path.read_bytes(), "hs").encode("utf-8", "surrogateescape") == \
            program("mfprint", ["-phs", name]).out
        for measurement, kind, labels in itertools.product(("new", "reference", "both"), KIND_CHOICES,
                                                           (False, True)):
            period = "10ns" if labels else None
            args = options(kind, measurement, labels, period) + [name]
            same_as_program(lambda: m.to_vcd(kind, measurement=measurement, labels=labels, period=period),
                            ["-fv", *args])
            if measurement == "both":
                continue
            same_as_program(lambda: m.to_csv(kind, measurement=measurement, labels=labels, period=period),
                            ["-fc", *args])
            same_as_program(lambda: m.to_session(kind, measurement=measurement, labels=labels, period=period),
                            ["-fs", *args])
        for kind in KIND_CHOICES[1:]:
            same_as_program(lambda: m.difference(kind), ["-fd", "-k" + kind[0], name])


def csv_table(text: bytes) -> Tuple[List[str], np.ndarray]:
    header, *rows = csv.reader(io.StringIO(text.decode(), newline=""))
    return header, np.array(rows, dtype=np.uint64).reshape(len(rows), len(header))


def test_samples_are_the_csv_values(every_file: List[pathlib.Path]) -> None:
    checked = 0
    for path in every_file:
        m = kvfile.read_measurement(path)
        for measurement, kind, labels in itertools.product(("new", "reference"), KIND_CHOICES, (False, True)):
            expected = program("mfconv", ["-fc", *options(kind, measurement, labels, None), str(path)])
            if expected.status != 0:
                with pytest.raises(ValueError, match=re.escape(expected.message)):
                    m.samples(kind, measurement=measurement, labels=labels)
                continue
            header, table = csv_table(expected.out)
            triggers = m.triggers(kind, measurement=measurement)
            shown = header[1 + len(triggers):]
            samples = m.samples(kind, measurement=measurement, labels=labels)
            assert samples.dtype == (np.uint64 if labels else np.uint8)
            assert m.columns(kind, measurement=measurement, labels=labels) == shown
            assert samples.shape == (len(table), len(shown))
            assert np.array_equal(samples, table[:, 1 + len(triggers):])
            assert [t.name for t in triggers] == header[1:1 + len(triggers)]
            for column, trigger in enumerate(triggers, start=1):
                assert list(np.flatnonzero(table[:, column])) == [trigger.index]
            if not labels:
                words = m.words(kind, measurement=measurement)
                pods = m.pods(kind, measurement=measurement)
                assert shown == [f"ch{16 * (p - 1) + b}" for p in pods for b in range(16)]
                bits = (words[:, :, None] >> np.arange(16, dtype=np.uint16)) & 1
                assert np.array_equal(bits.reshape(len(words), -1), samples)
            checked += 1
    assert checked > len(every_file)


def channel_list(channels: Tuple[int, ...]) -> str:
    """The summary's way with a label's channels: runs of three or more that step by one as first-last."""
    parts, i = [], 0
    while i < len(channels):
        end = i + 1
        step = channels[end] - channels[i] if end < len(channels) else 0
        if step in (1, -1):
            while end < len(channels) and channels[end] - channels[end - 1] == step:
                end += 1
        if end - i >= 3:
            parts.append(f"{channels[i]}-{channels[end - 1]}")
        else:
            end = i + 1
            parts.append(str(channels[i]))
        i = end
    return ",".join(parts)


def summary_of(m: kvfile.MeasurementFile) -> str:
    """The summary told by the accessors alone."""
    lines = [f"File version {m.version}, {m.model}"]
    for title, part in (("New measurement", m.new), ("Reference measurement", m.ref)):
        if part is None:
            lines.append(f"{title}: none")
            continue
        lines.append(f"{title}: {part.date_text}, {part.model}")
        unassigned = [str(pod.number) for pod in part.pods if pod.connection == 2]
        for pod in part.pods:
            if pod.connection == 2:
                continue
            who = f"analyzer {pod.analyzer}" if pod.analyzer else f"connection {pod.connection}"
            counts = ", ".join(f"{n} {kind} sample" + ("s" if n != 1 else "") for kind, n in pod.counts.items())
            lines.append(f"  pod {pod.number}: {who}, {counts or 'no samples'}")
        if unassigned:
            lines.append(f"  pod{'s' if len(unassigned) > 1 else ''} {', '.join(unassigned)}: not assigned")
        for analyzer in part.analyzers:
            lines.append(f"  analyzer {analyzer.number}: {analyzer.mode}" + "".join(
                f"; {kind} trigger at sample {s.trigger} of {s.measured} measured"
                for kind, s in analyzer.status.items()))
    for number in (1, 2):
        labels = [f"{label.name} ({channel_list(label.channels) or 'no channels'})"
                  for label in m.labels if label.analyzer == number]
        lines.append(f"Labels of analyzer {number}: {', '.join(labels) or 'none'}")
    return "\n".join(lines) + "\n"


def node(fields: list, *names: str) -> Optional[dict]:
    for n in fields:
        if n["name"] == names[0]:
            return n if len(names) == 1 else node(n.get("fields", []), *names[1:])
    return None


def test_accessors_tell_what_the_summary_and_the_tree_tell(every_file: List[pathlib.Path]) -> None:
    for path in every_file:
        m = kvfile.read_measurement(path)
        assert summary_of(m) == program("mfconv", ["-fi", str(path)]).out.decode()
        document = json.loads(program("mfconv", ["-fj", str(path)]).out)
        assert m.fields == document["fields"]
        assert m.version == document["version"]
        for part, section in ((m.new, "NEW MEASUREMENT"), (m.ref, "REF MEASUREMENT")):
            if part is None:
                continue
            date = node(document["fields"], section, "header", "date_time")
            assert date is not None and date["text"] == part.date_text
            try:
                expected: Optional[datetime.datetime] = datetime.datetime.fromisoformat(date["value"])
            except ValueError:
                expected = None
            assert part.date == expected
            for pod in part.pods:
                for kind in kvfile.KINDS:
                    assert (kind in pod.kinds) == (kind in part.kinds and pod.number in m.pods(kind, measurement=part.which))


def test_the_capture_example_reads_as_its_readme_says() -> None:
    m = kvfile.read_measurement(pathlib.Path(MEASUREMENT_EXAMPLES[0]).with_name("kv6045-capture.mf"))
    assert (m.version, m.model) == (4, "KV6045 200Mhz 4 Pods")
    assert m.new is not None and m.ref is not None
    assert m.new.date == datetime.datetime(2001, 5, 18, 21, 35, 28)
    assert m.new.pods[3].analyzer == 2 and m.new.pods[3].kinds == ("timing",)
    assert m.new.analyzers[1].status["timing"] == kvfile.Status(trigger=17, measured=64)
    assert [label.name for label in m.labels if label.analyzer == 2] == ["CLK", "COUNT", "/CS", "SDATA"]
    assert m.triggers() == [kvfile.Trigger(analyzer=2, index=16, name="trigger")]
    clk = m.samples(labels=True)[:, m.columns(labels=True).index("CLK")]
    assert clk.shape == (64,) and set(clk) == {0, 1}


def test_bytes_read_as_the_file(every_file: List[pathlib.Path]) -> None:
    for path in every_file[:10]:
        from_path = kvfile.read_measurement(path)
        data = path.read_bytes()
        for source in (data, bytearray(data), memoryview(data)):
            m = kvfile.read_measurement(source)
            assert m.name == "<stdin>"
            assert m.summary() == from_path.summary()
            assert m.to_json().encode("utf-8", "surrogateescape") == program("mfconv", ["-fj"], data).out
        assert kvfile.read_measurement(data, name=str(path)).to_json() == from_path.to_json()
        assert data.startswith(from_path.data)


def test_dataframe_is_the_csv_table() -> None:
    pd = pytest.importorskip("pandas")
    for path in MEASUREMENT_EXAMPLES:
        m = kvfile.read_measurement(path)
        for kind, labels, period in itertools.product(m.new.kinds if m.new else (), (False, True), (None, "10us")):
            frame = m.to_dataframe(kind, labels=labels, period=period)
            table = pd.read_csv(io.StringIO(m.to_csv(kind, labels=labels, period=period))).set_index("sample")
            assert list(frame.columns) == list(table.columns)
            assert list(frame.index) == list(table.index)
            assert np.array_equal(frame.to_numpy(dtype=np.uint64), table.to_numpy(dtype=np.uint64))


def test_plot_names_the_labels_and_marks_the_trigger() -> None:
    pytest.importorskip("matplotlib")
    import matplotlib.pyplot as plt

    m = kvfile.read_measurement(MEASUREMENT_EXAMPLES[0].with_name("kv6045-capture.mf"))
    ax = m.plot(period="10ns")
    assert [t.get_text() for t in ax.get_yticklabels()] == ["CLK", "COUNT", "/CS", "SDATA"]
    lines = [line for line in ax.get_lines() if line.get_label() == "trigger"]
    assert len(lines) == 1 and list(lines[0].get_xdata()) == [160, 160]
    assert ax.get_xlabel() == "ns"
    plt.close("all")
    ax = m.plot("state", labels=False, columns=["ch0", "ch1"])
    assert [t.get_text() for t in ax.get_yticklabels()] == ["ch0", "ch1"]
    plt.close("all")


def test_notebook_shows_the_summary() -> None:
    m = kvfile.read_measurement(MEASUREMENT_EXAMPLES[0].with_name("kv6045-capture.mf"))
    assert m._repr_html_() == "<pre>" + m.summary().replace("&", "&amp;").replace("<", "&lt;").replace(
        ">", "&gt;").replace('"', "&quot;").replace("'", "&#x27;") + "</pre>"

    class Printer:
        text_written = ""

        def text(self, text: str) -> None:
            self.text_written += text

    printer = Printer()
    m._repr_pretty_(printer, False)
    assert printer.text_written == m.summary().rstrip("\n")
    assert repr(m).startswith("<kvfile.MeasurementFile ") and "version 4" in repr(m)
