#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the web page (make web) into OUT, installs puppeteer-core from the
# committed lock file (it never downloads a browser) and runs web_test.js in
# Debian's chromium.   web_test.sh SOURCE_DIR OUT MELODECK_HEADLESS
set -euo pipefail
src=$1 out=$2 headless=$3
missing=()
command -v em++ >/dev/null || missing+=(emscripten)
command -v chromium >/dev/null || command -v chromium-browser >/dev/null || missing+=(chromium)
command -v npm >/dev/null || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  echo "SKIPPED: ${missing[*]} cannot be installed on this machine (scripts/install-deps.sh installs them)"
  exit 77
fi
if ! bash "$src/scripts/fetch-web-sources.sh" --check; then
  echo "SKIPPED: the Debian sources of the web build's libraries are not there (scripts/install-deps.sh fetches them; Debian's archive gave none)"
  exit 77
fi
export NODE_PATH=/usr/share/nodejs
mkdir -p "$out"
if ! make -s -C "$src" web WEB="$out" JOBS="${JOBS:-6}" >"$out/build.log" 2>&1; then
  cat "$out/build.log"
  echo "FAIL: make web"
  exit 1
fi
mkdir -p "$out/npm"
cp "$src/tests/web/package.json" "$src/tests/web/package-lock.json" "$out/npm/"
if ! cmp -s "$out/npm/package-lock.json" "$out/npm/installed-lock.json"; then
  (cd "$out/npm" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >/dev/null && cp package-lock.json installed-lock.json)
fi
rm -rf "$out/run"
NODE_PATH="$out/npm/node_modules" node "$src/tests/web/web_test.js" "$out/page" "$headless" "$src/tests/web/scripts" "$out/run"
