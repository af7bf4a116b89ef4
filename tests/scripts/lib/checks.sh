# checks.sh -- shared by the test scripts: a work directory WORK removed at exit, the
# failure count FAILS with fail, pass and check, need_tools, and finish. Sourced, not run.
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
FAILS=0
fail() { echo "FAIL: $*"; FAILS=$((FAILS + 1)); }
pass() { echo "ok: $*"; }
check() {   # description, then a command that must succeed
  local what=$1; shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}

# Ends the test as skipped (status 0) unless every named tool is installed.
need_tools() {
    local tool
    for tool; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "skipped: $tool is not installed"
            exit 0
        fi
    done
}

# An installed program, run from a folder with no data: true when it plays 60 passes on
# the data it finds from its own place without a word on standard error and its pass 59
# is $WORK/reference.png (the caller's picture); what it said is in $WORK/installed.err.
plays_installed() {   # program
    mkdir -p "$WORK/elsewhere"
    (cd "$WORK/elsewhere" && "$1" --headless --frames 60 --screenshot 59:"$WORK/installed.png" \
        >/dev/null 2>"$WORK/installed.err") && [ ! -s "$WORK/installed.err" ] &&
        cmp -s "$WORK/installed.png" "$WORK/reference.png"
}

# The script's last line: its status says whether every check passed.
finish() {   # what the checks were about
    if [ "$FAILS" -gt 0 ]; then
        echo "$FAILS check(s) failed"
        exit 1
    fi
    echo "all $1 checks passed"
}
