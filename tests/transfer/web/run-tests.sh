#!/usr/bin/env bash
# Installs playwright-core once (it drives Debian's own Chromium; no browser is downloaded) and
# runs the page tests against the lorvane given as $1.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=${2:-$here}
if [ ! -d "$work/node_modules/playwright-core" ]; then
    cp "$here/package.json" "$work/" 2>/dev/null || true
    (cd "$work" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm install --no-audit --no-fund --silent)
fi
cp "$here/file_manager.test.mjs" "$work/"
cd "$work"
LORVANE_EXECUTABLE="$1" LORVANE_SCRATCH="$work" node --test file_manager.test.mjs
