#!/usr/bin/env bash
# Makes what the page's tests need, once per test run: the page (web/build.sh, which rebuilds only what
# changed) and the browser driver from npm, installed in the build tree with no browser of its own (the
# tests drive Debian's chromium).
# Usage: tests/web/prepare.sh build-dir
set -euo pipefail
build=$(cd "$1" && pwd)
cd "$(dirname "$0")/../.."
web/build.sh "$build" "${KV_WEB_JOBS:-$(nproc 2>/dev/null || echo 2)}"
dir=$build/web-test
mkdir -p "$dir"
if ! cmp -s tests/web/package-lock.json "$dir/package-lock.json" || [ ! -d "$dir/node_modules/playwright-core" ]; then
  cp tests/web/package.json tests/web/package-lock.json "$dir/"
  (cd "$dir" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --ignore-scripts --no-audit --no-fund)
fi
