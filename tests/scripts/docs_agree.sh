#!/bin/bash
# What the README and the tools' own help say agrees with the programs: every option of
# covert --help is in the README's table, the README's command for the build's manual
# page works, the content tools answer --help, and the licence is named where it is used.
# Usage: docs_agree.sh <covert-binary> <built-data-dir> <source-dir>
set -u
BIN=$1
BUILD=$(dirname "$BIN")
SRC=$3
README=$SRC/README.md
. "$(dirname "$0")/lib/checks.sh"

# The options table of the README: each option of --help in a row's first cell.
missing=""
for option in $("$BIN" --help | sed -n 's/^  \(--[a-z-]*\).*/\1/p'); do
    grep -q -E "^\| [^|]*\`$option[\` ]" "$README" || missing="$missing $option"
done
[ -z "$missing" ] && pass "README lists every option of --help" || fail "README's option table lacks:$missing"

# The manual page from the build, as the README says to read it.
if grep -qF 'man -l build/dist/covert.6' "$README"; then
    if [ -f "$BUILD/dist/covert.6" ]; then
        if command -v man >/dev/null 2>&1; then
            MANWIDTH=80 man -l "$BUILD/dist/covert.6" >"$WORK/man.txt" 2>"$WORK/man.err" &&
                grep -q 'Esc' "$WORK/man.txt" && pass "man -l build/dist/covert.6 shows the manual" ||
                fail "man -l $BUILD/dist/covert.6: $(cat "$WORK/man.err")"
        else
            echo "skipped: man is not installed"
        fi
    else
        fail "the README names build/dist/covert.6, the build has no $BUILD/dist/covert.6"
    fi
else
    fail "the README does not say how to read the build's manual page (man -l build/dist/covert.6)"
fi

# The level-playing tool answers --help on standard output, and refuses what it does not know.
PLAY=$BUILD/tools/levels/covert-levelplay
if [ -x "$PLAY" ]; then
    if "$PLAY" --help >"$WORK/help.out" 2>"$WORK/help.err"; then
        ok=1
        for word in usage: --level --whole-game --data --out --max-frames --step --horizon --controller-only --verbose; do
            grep -q -- "$word" "$WORK/help.out" || { fail "covert-levelplay --help does not mention $word"; ok=0; }
        done
        [ -s "$WORK/help.err" ] && { fail "covert-levelplay --help wrote to stderr: $(cat "$WORK/help.err")"; ok=0; }
        long=$(awk 'length($0) > 80' "$WORK/help.out")
        [ -n "$long" ] && { fail "covert-levelplay --help lines over 80 columns: $long"; ok=0; }
        [ "$ok" = 1 ] && pass "covert-levelplay --help: status 0, the usage on stdout"
    else
        fail "covert-levelplay --help: status $?, $(cat "$WORK/help.err")"
    fi
    "$PLAY" --bogus >/dev/null 2>"$WORK/bogus.err"
    status=$?
    [ "$status" = 2 ] && grep -q "unknown option --bogus" "$WORK/bogus.err" &&
        pass "covert-levelplay --bogus: status 2, said so" || fail "covert-levelplay --bogus: status $status"
else
    echo "skipped: no $PLAY"
fi

# Every other content tool answers --help the same way: its usage on stdout, status 0.
for tool in levels/covert-levelgen levels/covert-levelview levels/covert-levelbot art/covert-artpack \
            art/covert-artview art/covert-contrast sound/covert_sound; do
    exe=$BUILD/tools/$tool
    [ -x "$exe" ] || { echo "skipped: no $exe"; continue; }
    if "$exe" --help >"$WORK/tool.out" 2>"$WORK/tool.err" && grep -q '^usage:' "$WORK/tool.out" &&
        [ ! -s "$WORK/tool.err" ]; then
        pass "${tool#*/} --help: status 0, the usage on stdout"
    else
        fail "${tool#*/} --help: status $?, stdout '$(head -c 200 "$WORK/tool.out")', stderr '$(head -c 200 "$WORK/tool.err")'"
    fi
done

# The licence: LICENSE names it on its first line; the README and the metainfo name it.
spdx=$(head -1 "$SRC/LICENSE" 2>/dev/null | sed -n 's/^\([A-Za-z0-9.-]*\) License$/\1/p')
if [ -n "$spdx" ]; then
    grep -q "$spdx licence" "$README" && grep -q '(LICENSE)' "$README" &&
        grep -qx "  <project_license>$spdx</project_license>" "$SRC/dist/io.github.covertgame.covert.metainfo.xml" &&
        pass "LICENSE ($spdx) named in the README and the metainfo" ||
        fail "the README or the metainfo do not name the $spdx licence of LICENSE"
else
    fail "no LICENSE naming its licence on its first line"
fi

# Releases: the project's version, CHANGELOG.md, the metainfo's <release> list and
# debian/changelog name the same versions with the same dates, newest first.
project=$(sed -n 's/^project(covert VERSION \([0-9.]*\).*/\1/p' "$SRC/CMakeLists.txt")
changelog=$(sed -n 's/^## \([0-9][0-9.]*\) - \([0-9-]*\)$/\1 \2/p' "$SRC/CHANGELOG.md")
metainfo=$(sed -n 's/.*<release version="\([^"]*\)" date="\([^"]*\)".*/\1 \2/p' \
    "$SRC/dist/io.github.covertgame.covert.metainfo.xml")
debian=$(cd "$SRC" && dpkg-parsechangelog --all -S Version 2>/dev/null | head -1)
if [ -z "$changelog" ]; then
    fail "CHANGELOG.md has no '## VERSION - YYYY-MM-DD' sections"
elif [ "$changelog" != "$metainfo" ]; then
    fail "CHANGELOG.md's releases '$changelog' differ from the metainfo's '$metainfo'"
elif [ "${changelog%% *}" != "$project" ]; then
    fail "the newest release in CHANGELOG.md is not the project's version $project"
else
    pass "CHANGELOG.md and the metainfo list the same $(wc -l <<<"$changelog") release(s), the newest $project"
fi
if command -v dpkg-parsechangelog >/dev/null 2>&1; then
    debian_date=$(cd "$SRC" && date -u -d "$(dpkg-parsechangelog -S Date)" +%F)
    [ "$debian" = "$project" ] && [ "$debian_date" = "$(head -1 <<<"$changelog" | cut -d' ' -f2)" ] &&
        pass "debian/changelog's newest entry is $project of the same date" ||
        fail "debian/changelog's newest entry '$debian' of $debian_date is not $project of the CHANGELOG.md date"
fi
grep -q "git tag -a v$project" "$README" && pass "README's release steps show the tag v$project" ||
    fail "README's release steps do not show the tag of version $project (git tag -a v$project)"
# The screenshot addresses carry the version they were taken of.
other=$(grep -o 'screenshots/[^/]*/' "$SRC/dist/io.github.covertgame.covert.metainfo.xml" | grep -v "/$project/" | head -1)
[ -z "$other" ] && pass "the metainfo's screenshots are those of $project" ||
    fail "the metainfo has screenshots of another version: $other"

finish "documentation"
