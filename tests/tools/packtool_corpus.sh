#!/usr/bin/env bash
# packtool on the benchmark corpus: create, verify and extract give every
# file back byte for byte.
#   packtool_corpus.sh WORK_DIR PAYLOAD.tar PACKTOOL [CREATE OPTIONS...]
set -euo pipefail
work="$1"; tar_file="$2"; tool="$3"; shift 3
mkdir -p "$work"
# Unpacked once per build tree.
if [ ! -f "$work/src.stamp" ] || [ "$tar_file" -nt "$work/src.stamp" ]; then
    rm -rf "$work/src"
    mkdir -p "$work/src"
    tar -xf "$tar_file" -C "$work/src"
    touch "$work/src.stamp"
fi
rm -rf "$work/out" "$work/corpus.pack"
"$tool" create "$@" "$work/corpus.pack" "$work/src"
"$tool" verify "$work/corpus.pack"
"$tool" extract "$work/corpus.pack" "$work/out" > /dev/null
diff -r "$work/src" "$work/out"
echo "corpus round trip: identical"
rm -rf "$work/out" "$work/corpus.pack"
