"""The README's worked example runs as it stands, in the source tree, and prints what its comment says."""

from __future__ import annotations

import os
import subprocess
import sys

import pytest

from conftest import SOURCE


def test_the_readmes_example_prints_what_it_says() -> None:
    pytest.importorskip("matplotlib")
    text = (SOURCE / "README.md").read_text()
    code = text.split("## Python\n", 1)[1].split("```python\n", 1)[1].split("```", 1)[0]
    said = code.rstrip().rsplit("# ", 1)[1]
    env = dict(os.environ, MPLBACKEND="Agg")
    done = subprocess.run([sys.executable, "-c", code], cwd=SOURCE, env=env, capture_output=True, text=True,
                          check=False)
    assert done.returncode == 0, done.stderr
    assert done.stdout.startswith("File version 4, KV6045 200Mhz 4 Pods\n")
    assert done.stdout.rstrip().splitlines()[-1] == said
