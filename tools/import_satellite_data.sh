#!/bin/sh
# Copies the SGP4 verification sets with their reference listing into the
# satellite tests, and the element-set group snapshot into resources/elsets.
# Usage: tools/import_satellite_data.sh [SOURCE_DATA_DIR]
set -eu
src=${1:-../shared/data}
here=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$here/tests/satellites/data" "$here/resources/elsets"
cp "$src/sgp4/SGP4-VER.TLE" "$src/sgp4/tcppver.out" "$here/tests/satellites/data/"
cp "$src"/elsets/*.txt "$here/resources/elsets/"
echo "copied into tests/satellites/data and resources/elsets"
