#!/usr/bin/env bash
# Builds the demo data set: demo/build.sh BIN-DIR DATA-DIR (BIN-DIR holds mkdemo).
# Quick when nothing changed: mkdemo skips every part whose stamp still matches.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
exec "$1/mkdemo" --source "$here/text" "$2"
