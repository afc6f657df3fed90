#!/usr/bin/env bash
# --version names the commit the program is built from: the build's header
# holds what git describes of the source tree, "unknown" without git or
# outside a checkout, and is rewritten only when that changes.
#   setupbuild_version.sh WORK_DIR SETUPBUILD SOURCE_DIR CMAKE BUILD_HEADER
set -euo pipefail
work="$1"; tool="$2"; source="$3"; cmake_program="$4"; built="$5"
fail() { echo "FAIL: $*" >&2; exit 1; }
describe="$source/tools/builder/describe_commit.cmake"
header_of() { sed -n 's/^#define SUITE_TOOL_COMMIT "\(.*\)"$/\1/p' "$1"; }

rm -rf "$work"
mkdir -p "$work/plain"
line=$("$tool" --version)
[[ "$line" =~ ^setupbuild\ [0-9]+\.[0-9]+\ \(commit\ [0-9A-Za-z._+-]+\)$ ]] || fail "the version line: $line"
[ "${line#*"(commit "}" = "$(header_of "$built"))" ] || fail "--version says $line, the build's header $(cat "$built")"

# The header as the build writes it now: what git says of the tree.
"$cmake_program" -DSOURCE_DIR="$source" -DOUTPUT="$work/commit.h" -P "$describe"
if described=$(git -C "$source" describe --always --dirty --abbrev=12 2> /dev/null); then
    [ "$(header_of "$work/commit.h")" = "$described" ] || fail "the header names $(cat "$work/commit.h"), git $described"
fi

# A folder outside any checkout (git looks no further up than $work), and no git at all.
GIT_CEILING_DIRECTORIES="$work" "$cmake_program" -DSOURCE_DIR="$work/plain" -DOUTPUT="$work/outside.h" -P "$describe"
[ "$(header_of "$work/outside.h")" = unknown ] || fail "outside a checkout: $(cat "$work/outside.h")"
env PATH=/nonexistent "$cmake_program" -DSOURCE_DIR="$source" -DOUTPUT="$work/no-git.h" -P "$describe"
[ "$(header_of "$work/no-git.h")" = unknown ] || fail "without git: $(cat "$work/no-git.h")"

# The same commit leaves the header as it was, so nothing is compiled again.
touch -d '2001-01-01 00:00:00' "$work/commit.h"
"$cmake_program" -DSOURCE_DIR="$source" -DOUTPUT="$work/commit.h" -P "$describe"
[ "$(stat -c %Y "$work/commit.h")" = "$(date -d '2001-01-01 00:00:00' +%s)" ] || fail "the header was rewritten"
echo "setupbuild version: $line"
