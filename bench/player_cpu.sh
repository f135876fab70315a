#!/usr/bin/env bash
# The player against gst-play-1.0 (Release build): Open+Play time and the CPU
# spent playing a 30-second MP3 into the same sink.
#   bench/player_cpu.sh [seconds] [runs]
# HORALUX_AUDIO_SINK chooses the sink for both (default "fakesink sync=true").
set -euo pipefail
source "$(dirname "$0")/../scripts/lib.sh"
cd "$HORALUX_ROOT"
install_packages >/dev/null
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DHORALUX_TESTS=OFF -DHORALUX_BENCH=ON >/dev/null
cmake --build build/release -j"$(nproc)" --target player_bench >/dev/null
build/release/bench/player_bench "$@"
