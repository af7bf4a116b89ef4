#!/usr/bin/env bash
# The folders are floors: a file includes headers of its own floor and the floors beneath
# it only, and only the SDL device includes SDL. Checks the source tree, then proves on a
# small fixture tree that an include from a floor above, or SDL outside the device, fails.
# Usage: layout_floors.sh BIN DATA SRC   (only SRC is used)
set -u
SRC=${3:?source directory}

# From the bottom up; the rules' two folders are floors of their own, game/ under scenes/.
# runtime/ (the handheld's own Linux runtime under newlib) stands beneath everything; base/
# (general helpers) beneath the device.
FLOORS=(runtime base device services game scenes program)

rank() {
    local i
    for i in "${!FLOORS[@]}"; do
        [ "${FLOORS[$i]}" = "$1" ] && { echo "$i"; return; }
    done
    echo -1
}

# Prints one line per broken rule, "FILE:LINE: why"; returns 1 when there is any.
check_tree() {
    local root=$1 bad=0 floor own file line target tfloor trank
    for floor in "${FLOORS[@]}"; do
        [ -d "$root/$floor" ] || continue
        own=$(rank "$floor")
        while IFS= read -r file; do
            while IFS=: read -r line target; do
                tfloor=${target%%/*}
                if [ "$tfloor" = "$target" ]; then
                    echo "$floor/${file#"$root/$floor/"}:$line: includes \"$target\": name a header by its floor folder"
                    bad=1
                    continue
                fi
                trank=$(rank "$tfloor")
                if [ "$trank" -lt 0 ]; then
                    echo "$floor/${file#"$root/$floor/"}:$line: includes \"$target\" from $tfloor/, which is no floor of the program"
                    bad=1
                elif [ "$trank" -gt "$own" ]; then
                    echo "$floor/${file#"$root/$floor/"}:$line: includes \"$target\" from $tfloor/, a floor above $floor/"
                    bad=1
                fi
            done < <(grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
                     sed -E 's/^([0-9]+):[^"]*"([^"]*)".*/\1:\2/')
            case "$file" in
            "$root"/device/sdl_*.cpp) ;;
            *)
                while IFS=: read -r line _; do
                    echo "$floor/${file#"$root/$floor/"}:$line: includes SDL outside the SDL device"
                    bad=1
                done < <(grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]SDL' "$file")
                ;;
            esac
        done < <(find "$root/$floor" -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
    done
    return $bad
}

# Prints the files of an include loop among the floors' files, if there is one: tsort
# names the loop's members when it cannot order the graph.
check_loops() {
    local root=$1 floor file target
    for floor in "${FLOORS[@]}"; do
        [ -d "$root/$floor" ] || continue
        while IFS= read -r file; do
            echo "${file#"$root/"} ${file#"$root/"}"
            grep -h -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
                sed -E 's/^[^"]*"([^"]*)".*/\1/' | while IFS= read -r target; do
                    [ -f "$root/$target" ] && echo "${file#"$root/"} $target"
                done
        done < <(find "$root/$floor" -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
    done | tsort 2>&1 >/dev/null | grep -v '^tsort: -: input contains a loop:$' | sed -E 's/^tsort: //'
}

status=0
if ! out=$(check_tree "$SRC"); then
    echo "FAIL: includes that break the floors:"
    echo "$out"
    status=1
else
    echo "ok: every include of runtime/ base/ device/ services/ game/ scenes/ program/ runs down or level"
fi

loop=$(check_loops "$SRC")
if [ -n "$loop" ]; then
    echo "FAIL: files that include each other in a loop:"
    echo "$loop"
    status=1
else
    echo "ok: no file includes itself through others"
fi

# The check itself: a tree that keeps the rules passes, each broken rule is caught.
fixture=$(mktemp -d)
trap 'rm -rf "$fixture"' EXIT
mkdir -p "$fixture"/{runtime,base,device,services,game,scenes,program}
printf '#include "runtime/linux.h"\n' > "$fixture/runtime/files.cpp"
printf '#include "runtime/linux.h"\n' > "$fixture/base/quote.cpp"
printf '#include <SDL.h>\n#include "device/device.h"\n#include "base/quote.h"\n#include "runtime/linux.h"\n' > "$fixture/device/sdl_device.cpp"
printf '#include "device/device.h"\n#include "services/state.h"\n' > "$fixture/services/audio.cpp"
printf '#include "services/state.h"\n' > "$fixture/game/world.cpp"
printf '#include "game/world.h"\n' > "$fixture/scenes/menu.cpp"
printf '#include "scenes/scenes.h"\n#include "device/device.h"\n' > "$fixture/program/main.cpp"
if ! out=$(check_tree "$fixture"); then
    echo "FAIL: the check refuses a tree that keeps the rules:"
    echo "$out"
    status=1
fi
expect_caught() {   # FILE TEXT WHY-PATTERN
    local saved
    saved=$(cat "$fixture/$1")
    printf '%s\n' "$2" >> "$fixture/$1"
    if out=$(check_tree "$fixture"); then
        echo "FAIL: the check misses $2 in $1"
        status=1
    elif ! grep -q -- "$3" <<<"$out"; then
        echo "FAIL: for $2 in $1 the check says: $out"
        status=1
    fi
    printf '%s\n' "$saved" > "$fixture/$1"
}
expect_caught game/world.cpp '#include "scenes/scenes.h"' 'game/world.cpp:2: .*a floor above game/'
expect_caught services/audio.cpp '  #  include "program/harness.h"' 'services/audio.cpp:3: .*a floor above services/'
expect_caught device/sdl_device.cpp '#include "services/state.h"' 'device/sdl_device.cpp:5:'
expect_caught base/quote.cpp '#include "device/device.h"' 'base/quote.cpp:2: .*a floor above base/'
expect_caught runtime/files.cpp '#include "base/quote.h"' 'runtime/files.cpp:2: .*a floor above runtime/'
expect_caught runtime/files.cpp '#include "device/device.h"' 'runtime/files.cpp:2: .*a floor above runtime/'
expect_caught runtime/files.cpp '#include <SDL.h>' 'SDL outside the SDL device'
expect_caught scenes/menu.cpp '#include "tools/levels/level_format.h"' 'no floor of the program'
expect_caught scenes/menu.cpp '#include "world.h"' 'by its floor folder'
expect_caught services/audio.cpp '#include <SDL_mixer.h>' 'SDL outside the SDL device'
if [ -n "$(check_loops "$fixture")" ]; then
    echo "FAIL: the loop check finds a loop in a tree without one: $(check_loops "$fixture")"
    status=1
fi
printf '#include "services/audio.h"\n' > "$fixture/services/state.h"
printf '#include "services/state.h"\n' > "$fixture/services/audio.h"
loop=$(check_loops "$fixture")
if ! grep -q 'services/audio.h' <<<"$loop" || ! grep -q 'services/state.h' <<<"$loop"; then
    echo "FAIL: the loop check misses services/state.h and services/audio.h including each other: $loop"
    status=1
fi
[ $status = 0 ] && echo "ok: the check catches each broken rule in a fixture tree"
exit $status
