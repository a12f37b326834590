#!/usr/bin/env python3
"""Puts the page together as one file: the page's markup with its style, the WebAssembly (gzip-compressed,
in base64, in an element of its own that is no script to parse, so that nothing is fetched and the page
works opened from disk), the Emscripten loader and the page's script.
Usage: assemble.py index.html page.css page.js kv.js kv.wasm out.html"""
import base64
import gzip
import sys


def script(text):
    # A script's text ends at the first "</script": none may stand inside it.
    return text.replace("</script", "<\\/script")


def main():
    page, style, code, loader, wasm, out = sys.argv[1:7]
    with open(page, encoding="utf-8") as f:
        html = f.read()
    with open(style, encoding="utf-8") as f:
        css = f.read()
    with open(code, encoding="utf-8") as f:
        js = f.read()
    with open(loader, encoding="utf-8") as f:
        module = f.read()
    with open(wasm, "rb") as f:
        binary = base64.b64encode(gzip.compress(f.read(), 9, mtime=0)).decode("ascii")
    scripts = "\n".join([module, js])
    for mark in ("/*KV:STYLE*/", "/*KV:WASM*/", "/*KV:SCRIPTS*/"):
        if html.count(mark) != 1:
            sys.exit(f"{page}: expected one {mark}")
    html = html.replace("/*KV:STYLE*/", css).replace("/*KV:WASM*/", binary)
    html = html.replace("/*KV:SCRIPTS*/", script(scripts))
    with open(out, "w", encoding="utf-8") as f:
        f.write(html)


if __name__ == "__main__":
    main()
