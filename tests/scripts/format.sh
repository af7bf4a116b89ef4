#!/bin/bash
# Every C and C++ file of the tree is laid out as .clang-format says (`clang-format -i FILE`
# mends one), and the check itself catches a file that is not, in a fixture copy.
# Usage: format.sh <covert-binary> <built-data-dir> <source-dir>
set -u
SRC=$3
. "$(dirname "$0")/lib/checks.sh"
need_tools clang-format

cd "$SRC" || exit 1
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    files=$(git ls-files '*.cpp' '*.h' '*.c')
else
    files=$(find . -path ./build\* -prune -o \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print)
fi
bad=""
for f in $files; do
    clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || bad="$bad $f"
done
[ -z "$bad" ] && pass "every C and C++ file is laid out as .clang-format says ($(echo $files | wc -w) files)" ||
    fail "not laid out as .clang-format says (clang-format -i mends them):$bad"

# The fixture: a file of the tree with one line's indentation changed must be caught.
cp .clang-format "$WORK/"
sed 's/^    return/  return/' program/main.cpp >"$WORK/main.cpp"
if ! cmp -s program/main.cpp "$WORK/main.cpp" && ! clang-format --dry-run -Werror "$WORK/main.cpp" >/dev/null 2>&1; then
    pass "the check catches a file laid out otherwise"
else
    fail "the check passes a file laid out otherwise"
fi
finish "layout"
