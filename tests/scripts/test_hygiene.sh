#!/bin/bash
# The suite itself: test names that stay the same from build to build (no printed
# parameter bytes), and test runs that leave no files behind in the build.
# Usage: test_hygiene.sh <covert-binary> <built-data-dir> <source-dir>
set -u
BUILD=$(dirname "$1")
. "$(dirname "$0")/lib/checks.sh"

if ! command -v ctest >/dev/null 2>&1 || [ ! -d "$BUILD/tests" ]; then
    echo "skipped: no ctest or no $BUILD/tests"
    exit 0
fi

# Names as ctest lists them: "  Test  #12: unit.Suite.Case".
ctest --test-dir "$BUILD" -N | sed -n 's/^ *Test *#[0-9]*: //p' >"$WORK/names"
count=$(wc -l <"$WORK/names")
[ "$count" -gt 100 ] && pass "$count tests listed" || fail "only $count tests listed"
bad=$(grep -E '#|GetParam|[0-9A-F]{2}-[0-9A-F]{2} ' "$WORK/names" | head -3)
[ -z "$bad" ] && pass "no test name carries a printed parameter" || fail "names with parameter bytes: $bad"
long=$(awk 'length($0) > 100' "$WORK/names" | head -3)
[ -z "$long" ] && pass "every test name within 100 characters" || fail "long names: $long"
dups=$(sort "$WORK/names" | uniq -d | head -3)
[ -z "$dups" ] && pass "every test name is unique" || fail "repeated names: $dups"

# Test programs that make fixture levels, data folders, traces and sound sources: after
# they pass, their scratch folder is gone, both from the folder they are given and from
# the build's own tests/tmp (where each process's folder is named by its pid).
mkdir "$WORK/tmp"
for t in unit_level_loader unit_sound_synth replay_spine_audio; do
    program=$BUILD/tests/test_$t
    [ -x "$program" ] || { fail "no $program"; continue; }
    COVERT_TEST_TMP=$WORK/tmp "$program" >"$WORK/$t.log" 2>&1 &
    pid=$!
    if wait "$pid"; then
        # The process's folder is named by its pid alone: other tests running now
        # have folders whose numbers may contain this one.
        left=$( (find "$WORK/tmp" -mindepth 1; find "$BUILD/tests/tmp" -mindepth 1 -maxdepth 1 -name "$pid") 2>/dev/null | head -3)
        [ -z "$left" ] && pass "test_$t leaves nothing behind" || fail "test_$t left: $left"
    else
        tail -20 "$WORK/$t.log"
        fail "test_$t failed"
    fi
    rm -rf "${WORK:?}/tmp/"*
done

finish "hygiene"
