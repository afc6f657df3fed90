#!/usr/bin/env bash
# packtool end to end on a small tree: create, list, verify and extract give
# the tree back byte for byte with its dates; a flipped payload byte makes
# verify name the entry and the error; files the format cannot hold are
# refused before a pack exists.
#   packtool_roundtrip.sh WORK_DIR native PACKTOOL
#   packtool_roundtrip.sh WORK_DIR wine PACKTOOL.exe WINE_RUN BUILD_ROOT
set -euo pipefail
work="$1"; kind="$2"; tool="$3"
if [ "$kind" = wine ]; then
    wine_run="$4"; build_root="$5"
    # The console's line ends are CR LF.
    run() { "$wine_run" "$build_root" 120 "$tool" "$@" | tr -d '\r'; }
else
    run() { "$tool" "$@"; }
fi
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work/src/sub/deeper" "$work/out" "$work/out-stored"
src="$work/src"
python3 - "$src" <<'PY'
import os, sys, random
root = sys.argv[1]
rnd = random.Random(7)
words = ["int ", "return ", "const ", "std::", "vector", "(", ")", ";\n", "{\n", "}\n", "value", "  "]
def write(name, data):
    with open(os.path.join(root, name), "wb") as f: f.write(data)
write("readme.txt", b"Readme\r\n" * 50)
write("with space.txt", "".join(rnd.choice(words) for _ in range(4000)).encode())
write("sub/code.cpp", "".join(rnd.choice(words) for _ in range(20000)).encode())
write("sub/deeper/random.bin", bytes(rnd.getrandbits(8) for _ in range(70000)))
write("sub/deeper/zeros.bin", bytes(100000))
write("tiny", b"ab")
write("empty", b"")
PY
touch -d "1990-02-03 04:05:06" "$src/readme.txt"
touch -d "2025-07-01 12:00:00" "$src/sub/code.cpp"
[ "$kind" = native ] && chmod a-w "$src/tiny"

help="$(run --help)" || fail "--help"
for command in create list verify extract; do
    grep -q "packtool $command" <<< "$help" || fail "--help does not explain $command"
done

pack="$work/test.pack"
run create "$pack" "$src" > "$work/create.log" || fail "create"
run list "$pack" > "$work/list.txt" || fail "list"
grep -q ' JC  *sub\\code.cpp$' "$work/list.txt" || fail "code.cpp not compressed: $(cat "$work/list.txt")"
grep -q ' stored  *sub\\deeper\\random.bin$' "$work/list.txt" || fail "random.bin not stored"
grep -q ' empty  *empty$' "$work/list.txt" || fail "empty file not empty"
grep -q '^1990-02-03 04:05:06 .* readme.txt$' "$work/list.txt" || fail "readme.txt date: $(cat "$work/list.txt")"
run verify "$pack" > "$work/verify.log" || fail "verify of an intact pack"
run extract "$pack" "$work/out" > /dev/null || fail "extract"
diff -r "$src" "$work/out" || fail "extracted tree differs"
for f in readme.txt sub/code.cpp sub/deeper/random.bin; do
    [ "$(stat -c %Y "$src/$f")" = "$(stat -c %Y "$work/out/$f")" ] || fail "date of $f"
done
# Root may write anything, so the mode bits tell.
if [ "$kind" = native ]; then
    case "$(stat -c %A "$work/out/tiny")" in *w*) fail "read-only attribute lost";; esac
fi

run create --store "$work/stored.pack" "$src" > /dev/null || fail "create --store"
run list "$work/stored.pack" | grep -q ' JC ' && fail "--store compressed a file"
run extract "$work/stored.pack" "$work/out-stored" > /dev/null || fail "extract of the stored pack"
diff -r "$src" "$work/out-stored" || fail "stored tree differs"

# One payload byte of the compressed entry flipped.
python3 - "$pack" "$work/damaged.pack" <<'PY'
import sys
d = bytearray(open(sys.argv[1], "rb").read())
at = d.find(b"pack", d.find(b"sub\\code.cpp\r\n")) + 16 + 100
d[at] ^= 0x10
open(sys.argv[2], "wb").write(d)
PY
if run verify "$work/damaged.pack" > "$work/damaged.err" 2>&1; then fail "verify passed a damaged pack"; fi
grep -q 'sub\\code.cpp: CRC-Checksum error' "$work/damaged.err" || fail "verify said: $(cat "$work/damaged.err")"
# list passes over payloads unchecked; one that runs past the end of the pack stops it.
run list "$work/damaged.pack" > /dev/null || fail "list refused a flipped payload byte"
head -c -5 "$pack" > "$work/cut.pack"
if run list "$work/cut.pack" > "$work/cut.out" 2>&1; then fail "list passed a pack cut short"; fi
grep -q 'with space.txt: CRC-Checksum error' "$work/cut.out" || fail "list said: $(cat "$work/cut.out")"

# What the format cannot hold is refused, and no pack is left behind.
refuse() {
    local what="$1" expect="$2"
    if run create "$work/refused.pack" "$work/bad" > "$work/refused.err" 2>&1; then fail "$what accepted"; fi
    grep -q "$expect" "$work/refused.err" || fail "$what: $(cat "$work/refused.err")"
    [ -e "$work/refused.pack" ] && fail "$what left a pack"
    rm -rf "$work/bad"
}
mkdir -p "$work/bad" && echo x > "$work/bad/con.txt"
refuse "a device name" 'con.txt.*the installer refuses this name'
mkdir -p "$work/bad" && echo x > "$work/bad/late" && touch -d "2040-01-01" "$work/bad/late"
refuse "a date after 2038" 'late.*its date lies outside'
mkdir -p "$work/bad" && truncate -s 4G "$work/bad/huge"
refuse "a 4 GiB file" 'huge.*below 4 GiB'
echo "packtool round trip ($kind): all checks passed"
