#!/usr/bin/env bash
# The layer check on a small tree: includes of the same layer and of lower
# layers pass; an include of a higher layer fails and is named.
set -euo pipefail
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/{base,files,text,display,entry}
echo '#pragma once' >"$tree/base/error.h"
printf '#include "base/error.h"\n' >"$tree/files/names.h"
printf '#include "text/node.h"\n#include "files/names.h"\n#include <string>\n' >"$tree/text/node.cpp"
printf '#include "node.h"\n#include "text/node.h"\n' >"$tree/text/tree.cpp"
printf '#include "text/node.h"\n' >"$tree/display/window.cpp"
printf '#include "display/window.h"\n' >"$tree/entry/main.cpp"

"$check" "$tree" || { echo "FAIL: a tree without wrong includes was refused"; exit 1; }

printf '#include "display/window.h"\n' >"$tree/text/fold.cpp"
if output=$("$check" "$tree"); then
  echo "FAIL: text/fold.cpp including display/window.h passed"; exit 1
fi
grep -q 'text/fold.cpp includes display/window.h' <<<"$output" ||
  { echo "FAIL: the wrong include is not named: $output"; exit 1; }
rm "$tree/text/fold.cpp"

printf '#include "entry/main.h"\n' >"$tree/base/error.h"
"$check" "$tree" >/dev/null && { echo "FAIL: base including entry passed"; exit 1; }
echo "layer check: passes lower and own-layer includes, fails higher ones"
