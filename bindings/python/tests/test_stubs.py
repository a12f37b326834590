"""The type stubs and the marker of a typed package come with the module, the stubs of the native part
name what it has, no more and no less, with the arguments and defaults that pybind11 gives it, and mypy
(Debian's python3-mypy) finds the package and its stubs sound, strict, and stubtest the stubs true to the
built module."""

from __future__ import annotations

import ast
import copy
import importlib.util
import inspect
import os
import pathlib
import subprocess
import sys
from typing import List, Optional

import pytest

import kvfile
from kvfile import _native

PACKAGE = pathlib.Path(kvfile.__file__).parent
STUBS = PACKAGE / "_native.pyi"
# mypy's settings for the package, and what stubtest may not hold against the stubs.
MYPY_CONFIG = pathlib.Path(__file__).resolve().parents[1] / "mypy.ini"
STUBTEST_ALLOWLIST = pathlib.Path(__file__).resolve().parents[1] / "stubtest-allowlist.txt"
# The types that pybind11 writes as Python's own; the stubs name these as it does.
PLAIN_NAMES = {"int", "str", "bool", "bytes", "float", "List", "Tuple", "Optional"}


def stub_names(tree: ast.Module) -> dict:
    names: dict = {}
    for item in tree.body:
        if isinstance(item, ast.ClassDef):
            names[item.name] = {n.name for n in item.body if isinstance(n, ast.FunctionDef)} - {"__init__"}
        elif isinstance(item, ast.FunctionDef):
            names[item.name] = None
        elif isinstance(item, ast.AnnAssign) and isinstance(item.target, ast.Name):
            names[item.target.id] = None
    return {k: v for k, v in names.items() if not k.startswith("_")}


def test_the_stubs_name_what_the_native_part_has() -> None:
    assert (PACKAGE / "py.typed").exists()
    stubs = stub_names(ast.parse((PACKAGE / "_native.pyi").read_text()))
    native = {}
    for name, value in vars(_native).items():
        if name.startswith("_"):
            continue
        if inspect.isclass(value) and not issubclass(value, BaseException):
            native[name] = {n for n in vars(value) if not n.startswith("_")}
        elif inspect.isclass(value):
            native[name] = set()
        else:
            native[name] = None
    stubs.setdefault("FormatError", set())
    assert stubs == native


def test_every_public_name_is_annotated() -> None:
    for name in kvfile.__all__:
        value = getattr(kvfile, name)
        functions = [value] if inspect.isfunction(value) else [
            f for n, f in vars(value).items() if inspect.isfunction(f) and not n.startswith("_")] \
            if inspect.isclass(value) else []
        for function in functions:
            signature = inspect.signature(function)
            assert signature.return_annotation is not inspect.Signature.empty, function
            for parameter in signature.parameters.values():
                if parameter.name != "self":
                    assert parameter.annotation is not inspect.Parameter.empty, (function, parameter.name)



# ---- The stubs' signatures against pybind11's. stubtest cannot read those (they are in the docstrings,
# not in signatures that inspect finds), so the stubs' functions are compared with them here.

def pybind11_signature(doc: Optional[str]) -> ast.FunctionDef:
    """The signature that pybind11 writes as the first line of a function's docstring ("holds(self:
    kvfile._native.Measurement, which: int, kind: int) -> bool"; a property's reader has no name),
    parsed as a Python function."""
    first = (doc or "").split("\n", 1)[0]
    try:
        function = ast.parse(f"def {'fget' if first.startswith('(') else ''}{first}: ...").body[0]
    except SyntaxError:
        function = None
    assert isinstance(function, ast.FunctionDef), f"no signature of pybind11's: {first!r}"
    return function


def parameters(args: ast.arguments) -> List[ast.arg]:
    return (args.posonlyargs + args.args + ([args.vararg] if args.vararg else []) + args.kwonlyargs
            + ([args.kwarg] if args.kwarg else []))


def untyped(function: ast.FunctionDef) -> str:
    """The function's parameters without their types: their names, kinds and defaults, as source."""
    args = copy.deepcopy(function.args)
    for parameter in parameters(args):
        parameter.annotation = None
    return ast.unparse(args)


def plain(annotation: Optional[ast.expr]) -> bool:
    """Whether pybind11's type is one of Python's own (int, List[str], Optional[str], None), which the
    stubs write as it does, rather than one that they say better (object, buffer, dict, numpy.ndarray)."""
    return annotation is not None and all(
        isinstance(node, (ast.Subscript, ast.Tuple, ast.expr_context))
        or (isinstance(node, ast.Name) and node.id in PLAIN_NAMES)
        or (isinstance(node, ast.Constant) and node.value is None) for node in ast.walk(annotation))


def type_text(annotation: Optional[ast.expr]) -> str:
    return "no type" if annotation is None else ast.unparse(annotation)


def same_type(stub: Optional[ast.expr], native: Optional[ast.expr], argument: bool) -> bool:
    """An argument that pybind11 calls List[...] takes any sequence, as the stubs say (Sequence[...])."""
    ours, theirs = type_text(stub), type_text(native)
    if argument and ours.startswith("Sequence[") and theirs.startswith("List["):
        ours = "List[" + ours[len("Sequence["):]
    return ours == theirs


def differences(name: str, stub: ast.FunctionDef, native: ast.FunctionDef, is_property: bool) -> List[str]:
    """How the stub of a function differs from pybind11's signature: in its parameters' names, kinds and
    defaults, and in the types that pybind11 writes as Python's own. A property's reader is compared by
    its type alone (pybind11 calls its parameter arg0)."""
    found = []
    if not is_property:
        if untyped(stub) != untyped(native):
            return [f"{name}: ({untyped(stub)}) in the stubs, ({untyped(native)}) in the module"]
        for ours, theirs in zip(parameters(stub.args), parameters(native.args)):
            if plain(theirs.annotation) and not same_type(ours.annotation, theirs.annotation, argument=True):
                found.append(f"{name}: {ours.arg}: {type_text(ours.annotation)} in the stubs, "
                             f"{type_text(theirs.annotation)} in the module")
    if plain(native.returns) and not same_type(stub.returns, native.returns, argument=False):
        found.append(f"{name}: -> {type_text(stub.returns)} in the stubs, {type_text(native.returns)} in the module")
    return found


def test_the_stubs_give_the_native_signatures() -> None:
    found: List[str] = []
    for item in ast.parse(STUBS.read_text()).body:
        if isinstance(item, ast.FunctionDef):
            pairs = [(item.name, item, getattr(_native, item.name, None))]
        elif isinstance(item, ast.ClassDef):
            owner = getattr(_native, item.name)
            bases = [b.__name__ for b in owner.__bases__ if b.__module__ != "pybind11_builtins"]
            if [ast.unparse(b) for b in item.bases] != bases:
                found.append(f"{item.name}: bases {[ast.unparse(b) for b in item.bases]} in the stubs, {bases} in "
                             "the module (beside pybind11's)")
            pairs = [(f"{item.name}.{f.name}", f, vars(owner).get(f.name))
                     for f in item.body if isinstance(f, ast.FunctionDef)]
        else:
            continue
        for name, stub, runtime in pairs:
            assert runtime is not None, f"{name} is in the stubs, not in the module"
            is_property = any(isinstance(d, ast.Name) and d.id == "property" for d in stub.decorator_list)
            assert is_property == isinstance(runtime, property), f"{name}: a property in one of them only"
            native = pybind11_signature((runtime.fget if is_property else runtime).__doc__)
            found += differences(name, stub, native, is_property)
    assert not found, "\n".join(found)


# ---- mypy (Debian's python3-mypy) over the package as built: without it these say so and are skipped.

def mypy(*args: str) -> subprocess.CompletedProcess[str]:
    """A run of mypy's module (mypy, mypy.stubtest) under this interpreter, in the build's folder of the
    package, with the package's settings (mypy.ini)."""
    if importlib.util.find_spec("mypy") is None:
        pytest.skip("mypy is missing (Debian package python3-mypy): the package and its stubs are not "
                    "type-checked")
    folder = str(PACKAGE.parent)
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(filter(None, [folder, os.environ.get("PYTHONPATH")])))
    return subprocess.run([sys.executable, "-m", *args], cwd=folder, env=env, capture_output=True, text=True,
                          check=False)


def test_mypy_finds_the_package_and_its_stubs_sound() -> None:
    done = mypy("mypy", "--config-file", str(MYPY_CONFIG), "-p", "kvfile")
    assert done.returncode == 0, done.stdout + done.stderr


def test_stubtest_finds_the_stubs_true_to_the_module() -> None:
    done = mypy("mypy.stubtest", "--mypy-config-file", str(MYPY_CONFIG), "--allowlist", str(STUBTEST_ALLOWLIST),
                "kvfile._native")
    assert done.returncode == 0, done.stdout + done.stderr
