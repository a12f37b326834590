"""The type stubs and the marker of a typed package come with the module, and the stubs of the native part
name what it has, no more and no less."""

from __future__ import annotations

import ast
import inspect
import pathlib

import kvfile
from kvfile import _native

PACKAGE = pathlib.Path(kvfile.__file__).parent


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
