#!/usr/bin/env bash
# The state include check on a small tree: a file that uses a state header
# passes, also when it gets the header through another include as well; a
# source file or a header that includes one and uses nothing of it fails and
# is named.
set -euo pipefail
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/src/{base,text} "$tree/build"
cat >"$tree/build/compile_commands.json" <<JSON
[
{
  "directory": "$tree/build",
  "command": "c++ -DNAME=\\\\\"zu\\\\\" -I$tree/src -Wall -Werror -std=c++20 -o uses.o -c $tree/src/text/uses.cpp",
  "file": "$tree/src/text/uses.cpp"
}
]
JSON
printf '#pragma once\nstruct base_state {\n  bool insert_mode = false;\n};\nbase_state& base();\n' \
  >"$tree/src/base/base_state.h"
printf '#include "base/base_state.h"\nbool inserting() { return base().insert_mode; }\n' \
  >"$tree/src/text/uses.cpp"
printf '#pragma once\n#include "base/base_state.h"\ninline bool mode() { return base().insert_mode; }\n' \
  >"$tree/src/text/mode.h"
printf '#include "text/mode.h"\n#include "base/base_state.h"\nvoid overtype() { base().insert_mode = !mode(); }\n' \
  >"$tree/src/text/through.cpp"
run() { "$check" "$tree/build" "$tree/src"; }

run || { echo "FAIL: a tree whose state includes are all used was refused"; exit 1; }

printf '#include "base/base_state.h"\nconst char* name() { return NAME; }\n' >"$tree/src/text/unused.cpp"
if output=$(run); then
  echo "FAIL: text/unused.cpp including base/base_state.h and using nothing of it passed"; exit 1
fi
grep -q 'text/unused.cpp includes base/base_state.h' <<<"$output" ||
  { echo "FAIL: the unused include is not named: $output"; exit 1; }
[ "$(wc -l <<<"$output")" -eq 1 ] || { echo "FAIL: more than the unused include named: $output"; exit 1; }
rm "$tree/src/text/unused.cpp"

printf '#pragma once\n#include "base/base_state.h"\nint count();\n' >"$tree/src/text/count.h"
output=$(run) && { echo "FAIL: a header including a state header it does not use passed"; exit 1; }
grep -q 'text/count.h includes base/base_state.h' <<<"$output" ||
  { echo "FAIL: the header's unused include is not named: $output"; exit 1; }
echo "state include check: passes used state includes, fails unused ones"
