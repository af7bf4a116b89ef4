# checks.sh -- shared by the command-line test scripts: a work directory removed at
# exit, and check(), which runs a command and counts it as passed or failed. Sourced.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fails=0
check() {   # description, then a command that must succeed
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAIL: $what"; fails=$((fails + 1)); fi
}
