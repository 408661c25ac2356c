#!/usr/bin/env bash
# Runs the MPEG decoder's coverage-guided fuzzer from the stored corpus.
#   bash scripts/fuzz-mpeg.sh [seconds] [more libFuzzer options...]
# New inputs go to build-fuzz/mpeg-corpus, a crasher to build-fuzz/crash-*: keep it
# with `xxd -p build-fuzz/crash-X > media/mpeg/tests/corpus/NAME.hex` so that every
# build replays it (MpegHostile.StoredCorpusIsSurvived).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
work=build-fuzz/mpeg-corpus
mkdir -p "$work"
for hex in media/mpeg/tests/corpus/*.hex; do
  xxd -r -p "$hex" > "$work/$(basename "$hex" .hex)"
done
exec build-fuzz/bin/mpeg_fuzzer -max_total_time="$seconds" -max_len=65536 -artifact_prefix=build-fuzz/ "$@" "$work"
