"""Runs the module's tests with pytest (Debian's python3-pytest); without pytest they are skipped, saying so,
with exit status 77 (CTest's SKIP_RETURN_CODE for the test)."""

import importlib.util
import pathlib
import sys

if importlib.util.find_spec("pytest") is None:
    print("pytest is missing (Debian package python3-pytest): the Python module's tests are skipped")
    sys.exit(77)

import pytest  # noqa: E402

sys.exit(pytest.main(["-q", "-p", "no:cacheprovider", "-rs", str(pathlib.Path(__file__).parent), *sys.argv[1:]]))
