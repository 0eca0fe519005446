#!/usr/bin/env bash
# Sets up and builds the bot, prepares a working folder from defaults/ (never over an
# existing one) and starts the bot there.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

scripts/install-deps.sh run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUKVOMES_TESTS=OFF -DBUKVOMES_BENCH=OFF
cmake --build build

workdir="${BUKVOMES_WORKDIR:-work}"
if [ ! -d "$workdir" ]; then
    mkdir -p "$workdir"
    . build/data_files.sh  # $data_files, as the build read them from data/data_files.h
    for f in $data_files; do
        cp "defaults/$f" "$workdir/"
    done
    echo "Prepared the working folder $workdir from defaults/"
fi
cd "$workdir"
exec "$root/build/bukvomes"
