"""The programs run in-process over a file's bytes, and their messages turned into Python's errors."""

from __future__ import annotations

import errno
import os
import warnings
from typing import Callable, Sequence, Tuple, Type

from . import _native
from ._native import FormatError as FormatError  # named again: kvfile and _measurement take it from here

FormatError.__module__ = "kvfile"

# A run reads the bytes as its standard input, which its messages call so.
STDIN = "<stdin>"

Runner = Callable[[str, Sequence[str]], Tuple[int, bytes, bytes]]


class ProgramWarning(UserWarning):
    """A program's note that did not stop it (mfconv -mb leaving a measurement out)."""


def messages_of(err: bytes, name: str) -> str:
    """The messages of a quiet run without the usage text that follows a bad option, each line naming
    the input as the caller named it rather than as the standard input."""
    lines = []
    for line in err.decode("utf-8", "replace").rstrip("\n").split("\n"):
        if line.startswith("Usage : "):
            break
        if line.startswith(STDIN) and name != STDIN:
            line = name + line[len(STDIN):]
        lines.append(line)
    return "\n".join(lines).rstrip("\n")


def error_of(messages: str, failure: Type[Exception], path: str = "") -> Exception:
    """The error of a failed run: memory running out is MemoryError, an input that cannot be opened or
    read OSError, anything else `failure` (FormatError for a damaged file, ValueError for an option the
    file cannot take), each with the program's message."""
    first = messages.split("\n", 1)[0]
    if first.endswith("Not enough memory"):
        return MemoryError(messages)
    if first.lower().endswith(" : cannot open"):
        try:  # the system's reason, as Python gives it
            os.close(os.open(path, os.O_RDONLY))
            if os.path.isdir(path):
                return IsADirectoryError(errno.EISDIR, os.strerror(errno.EISDIR), path)
        except OSError as e:
            return e
        return OSError(messages)
    if first.endswith(" : Read error"):
        return OSError(errno.EIO, messages, path or None)
    return failure(messages)


def run(runner: Runner, program: str, args: Sequence[str], name: str,
        failure: Type[Exception] = ValueError, path: str = "") -> bytes:
    """The standard output of a quiet run of the program with the arguments. A failure raises the error
    of its message (error_of), with what the program wrote before it as the error's `output`; a note
    that did not stop the run is a ProgramWarning."""
    status, out, err = runner(program, ["-q", *args])
    messages = messages_of(err, name)
    if status != 0:
        error = error_of(messages or f"{program} ended with status {status}", failure, path)
        error.output = out  # type: ignore[attr-defined]
        raise error
    for line in filter(None, messages.split("\n")):
        warnings.warn(line, ProgramWarning, stacklevel=3)
    return out


def run_program(program: str, args: Sequence[str], data: bytes = b"") -> Tuple[int, bytes, bytes]:
    """A whole run of a program (mfprint, mfconv, rfconv, rfprint) in-process, its arguments without the
    program's name, over the bytes as its standard input: (exit status, standard output, standard
    error), as the program would end, write and say."""
    return _native.run(program, list(args), data)
