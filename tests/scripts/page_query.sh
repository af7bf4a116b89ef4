#!/usr/bin/env bash
# The browser page's query-string parser, run under Node.js where it is installed (the
# web build's setup brings it; the web build's own tests run this too).
# Usage: page_query.sh COVERT_BINARY BUILT_DATA_DIR SOURCE_DIR
set -u
src=$3
. "$(dirname "$0")/lib/checks.sh"
need_tools node
node "$src/tests/web/query_test.js" "$src"
