#!/usr/bin/env bash
# Runs each libFuzzer harness a fixed number of times from a fixed seed, starting from
# the game's own files (level files, button scripts, sounds, level and sound sources) and
# a few small samples; and the page's query parser from a fixed seed under Node.js.
# A crash, leak or sanitizer report fails the run; its input is kept in
# FUZZ_BUILD/artifacts/.
# Usage: tests/fuzz/run.sh FUZZ_BUILD BUILT_DATA_DIR
#   FUZZ_BUILD: a build configured with -DCOVERT_FUZZ=ON (clang); BUILT_DATA_DIR: the
#   normal build's data/ (the level and sound seeds).
set -u
fuzz=$1/tests/fuzz
data=$2
src=$(cd "$(dirname "$0")/../.." && pwd)
artifacts=$1/artifacts
mkdir -p "$artifacts"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

mkdir -p "$tmp/seeds/button_script" "$tmp/seeds/settings" "$tmp/seeds/sound_file" "$tmp/seeds/level_loader" \
    "$tmp/seeds/levelgen" "$tmp/seeds/sound_source"
cp "$src"/content/levels/*.txt "$src"/content/levels/*.inc "$tmp/seeds/levelgen/"
cp "$src"/content/sound/*.sfx "$src"/content/music/*.mus "$tmp/seeds/sound_source/"
cp "$src"/tests/replay/levels/*.txt "$tmp/seeds/button_script/"
printf '0 START\n5 A\n200-260 RIGHT+A\n20-22 ChannelBusy 1\n30 ChannelBusy 0\n' >"$tmp/seeds/button_script/kinds.txt"
printf 'scale = 2\nfullscreen = yes\nkey_a = z, space\nkey_start = return\npad_layout = common\n' >"$tmp/seeds/settings/keys.ini"
printf 'pad_a = button0, hat0-up\npad_left = axis0-\npad_deadzone = 16000\n; comment\n' >"$tmp/seeds/settings/pad.ini"
cp "$data/s1.wav" "$tmp/seeds/sound_file/"
head -c 4096 "$data/0.ogg" >"$tmp/seeds/sound_file/0.ogg"
for n in 0 1 2 3 4 5 6; do
    # The first byte is the level number, the rest the file.
    { printf "\\x0$n"; cat "$data/level$n.dat"; } >"$tmp/seeds/level_loader/level$n"
done

failed=0
passed=0
run() {   # harness, runs, extra libFuzzer options
    local name=$1 runs=$2
    shift 2
    mkdir -p "$tmp/corpus/$name"
    if "$fuzz/fuzz_$name" -runs="$runs" -seed=1 -artifact_prefix="$artifacts/$name-" "$@" \
        "$tmp/corpus/$name" "$tmp/seeds/$name" >"$tmp/$name.log" 2>&1; then
        echo "ok: fuzz_$name, $runs runs: $(grep -o 'cov: [0-9]*' "$tmp/$name.log" | tail -1)"
        passed=$((passed + 1))
    else
        echo "FAIL: fuzz_$name (input kept in $artifacts):"
        tail -40 "$tmp/$name.log"
        failed=$((failed + 1))
    fi
}
run button_script 20000 -max_len=4096
run settings 10000 -max_len=4096
run sound_file 50000 -max_len=4096
# The level harness plays each input for 300 passes with the game's own assets.
COVERT_FUZZ_DATA=$data run level_loader 100 -max_len=300001
# The tools say why they refuse a source on standard error; libFuzzer's own report stays.
run levelgen 1500 -max_len=8192 -close_fd_mask=2
run sound_source 5000 -max_len=4096 -close_fd_mask=2
if command -v node >/dev/null; then
    if node "$src/tests/fuzz/fuzz_page_query.js" "$src" 20000 >"$tmp/page_query.log" 2>&1; then
        echo "$(cat "$tmp/page_query.log") (the page's query parser under Node.js)"
        passed=$((passed + 1))
    else
        echo "FAIL: the page's query parser:"
        tail -20 "$tmp/page_query.log"
        failed=$((failed + 1))
    fi
else
    echo "skipped: the page's query parser (no Node.js)"
fi
if [ "$failed" = 0 ]; then
    echo "fuzzing: all $passed harnesses ran clean"
else
    echo "fuzzing: $failed of $((passed + failed)) harnesses failed"
fi
[ "$failed" = 0 ]
