#!/usr/bin/env bash
# setupbuild's output end to end: one product built in two folders, under two
# time zones, on one thread and on eight gives the same bytes; SOURCE_DATE_EPOCH
# clamps the dates; the dump of the folder builds the same Settings and packs
# again; init writes a script that builds as it stands; a failed build leaves
# the earlier folder in place; a script in the folder it packs leaves itself
# and its setup folder out.
#   setupbuild_output.sh WORK_DIR SETUPBUILD PACKTOOL
set -euo pipefail
work="$1"; tool="$2"; packtool="$3"
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work/a/program/sub" "$work/a/docs"
a="$work/a"
printf 'MZ program' > "$a/Setup.exe"
printf 'MZ remover' > "$a/UnInstall.exe"
python3 - "$a" <<'PY'
import os, sys, random
root = sys.argv[1]
rnd = random.Random(3)
words = ["alpha ", "beta ", "gamma\n", "delta ", "{", "}", "0123 "]
for i in range(40):
    path = os.path.join(root, "program", ("sub/" if i % 3 == 0 else "") + "file%02d.txt" % i)
    with open(path, "w") as f: f.write("".join(rnd.choice(words) for _ in range(rnd.randint(0, 3000))))
    os.utime(path, (1000000000 + i * 86400, 1000000000 + i * 86400))
with open(os.path.join(root, "program", "random.bin"), "wb") as f: f.write(bytes(rnd.getrandbits(8) for _ in range(5000)))
with open(os.path.join(root, "docs", "readme.txt"), "w") as f: f.write("Read me.\n" * 20)
with open(os.path.join(root, "docs", "na\u00efve.txt"), "w") as f: f.write("a name in code page 1252")
with open(os.path.join(root, "docs", "notes.bak"), "w") as f: f.write("old")
PY
chmod a-w "$a/docs/readme.txt"
cat > "$a/setup.toml" <<'TOML'
[defines]
VENDOR = "Example Works"

[product]
name = "Repro Tool"
install_directory = "%ProgramFiles%\\${VENDOR}\\${PRODUCT}\\"

[languages]
use = ["English", "Deutsch"]

[language.Deutsch]
base = "English"
code_page = 1252
next = "Weiter >"

[[component]]
name = { English = "Program", Deutsch = "Programm" }
source = "program"
destination = "%Install%\\"
overwrite = "replace-older-keep-same"

[[component]]
name = "Docs"
source = "docs"
exclude = ["*.bak"]
destination = "%Install%\\docs\\"
store = true
program = "%Install%\\docs\\readme.txt"

[[program_group]]
name = "Readme"
target = "%Install%\\docs\\readme.txt"

[build]
setup_exe = "Setup.exe"
uninstall_exe = "UnInstall.exe"
time_zone = "+01:00"
TOML
cp -a "$a" "$work/b"

hashes() { (cd "$1" && sha256sum Settings 1 2 Setup.exe UnInstall.exe); }
TZ=America/New_York "$tool" build "$a/setup.toml" -o "$a/out" -j 1 -q
TZ=Asia/Tokyo "$tool" build "$work/b/setup.toml" -o "$work/b/out" -j 8 -q
[ "$(hashes "$a/out")" = "$(hashes "$work/b/out")" ] || fail "two builds of one product differ"
ls "$a/out" | tr '\n' ' ' | grep -qx '1 2 Settings Setup.exe UnInstall.exe ' || fail "unexpected files: $(ls "$a/out")"
[ ! -e "$a/out.partial" ] || fail "the temporary folder is left"
"$packtool" list "$a/out/2" | grep -q 'readme.txt' || fail "docs pack lacks readme.txt"
! "$packtool" list "$a/out/2" | grep -q 'notes.bak' || fail "the excluded file was packed"
"$packtool" verify "$a/out/1" > /dev/null

# Settings ends with the integrity record: each pack's number, length and CRC-32.
python3 - "$a/out" <<'PY' || fail "Settings lacks the packs' integrity record"
import struct, sys, zlib, os
out = sys.argv[1]
settings = open(os.path.join(out, "Settings"), "rb").read()
marker = b"PackIntegrity"
tail = settings[settings.rindex(struct.pack("<h", len(marker)) + marker) + 2 + len(marker):]
count, = struct.unpack_from("<h", tail)
assert count == 2 and len(tail) == 2 + count * 14, tail
for i in range(count):
    number, low, high, crc = struct.unpack_from("<hIII", tail, 2 + i * 14)
    pack = open(os.path.join(out, str(number)), "rb").read()
    assert (number, low | high << 32, crc) == (i + 1, len(pack), zlib.crc32(pack)), (number, low, crc)
PY

# SOURCE_DATE_EPOCH (2001-01-01 00:00 UTC) is the latest date, shown at +01:00.
SOURCE_DATE_EPOCH=978307200 "$tool" build "$a/setup.toml" -o "$work/epoch" -q
later=$("$packtool" list "$work/epoch/1" | awk '/^[0-9][0-9][0-9][0-9]-/ { print $1 " " $2 }' | sort -u | tail -1)
[ "$later" = "2001-01-01 01:00:00" ] || fail "SOURCE_DATE_EPOCH did not clamp the dates: $later"

# The dump builds the same Settings and packs again.
"$tool" dump "$a/out" -o "$work/dump" > /dev/null
"$tool" build "$work/dump/setup.toml" -o "$work/rebuilt" -q --setup-exe "$a/Setup.exe" --uninstall-exe "$a/UnInstall.exe"
for f in Settings 1 2; do cmp "$a/out/$f" "$work/rebuilt/$f" || fail "the dump's rebuild differs in $f"; done
# A pack cut inside its last entry's payload is refused, naming the pack and why.
rm -rf "$work/cut" && cp -r "$a/out" "$work/cut"
head -c $(( $(stat -c %s "$work/cut/1") - 10 )) "$a/out/1" > "$work/cut/1"
if "$tool" dump "$work/cut" -o "$work/cut-dump" 2> "$work/cut.err" > /dev/null; then fail "the dump took a cut pack"; fi
grep -q "cut/1: .*: CRC-Checksum error" "$work/cut.err" || fail "the cut pack's error: $(cat "$work/cut.err")"

# init writes a script that builds as it stands.
(cd "$work" && "$tool" init a/program -o starter.toml > /dev/null)
"$tool" build "$work/starter.toml" -o "$work/starter" -q --setup-exe "$a/Setup.exe" --uninstall-exe "$a/UnInstall.exe"
[ -s "$work/starter/Settings" ] && [ -s "$work/starter/1" ] || fail "init's script did not build"

# init in the folder it scans, then two builds there: the second packs the
# product's files only, neither the script nor the first build's folder.
mkdir -p "$work/own/Viewer/bin"
printf 'MZ viewer' > "$work/own/Viewer/bin/viewer.exe"
printf 'read me' > "$work/own/Viewer/readme.txt"
(
    cd "$work/own/Viewer"
    "$tool" init . > /dev/null
    for run in 1 2; do
        "$tool" build -q --setup-exe "$a/Setup.exe" --uninstall-exe "$a/UnInstall.exe" 2> "$work/own/build$run.err"
    done
)
for run in 1 2; do
    [ ! -s "$work/own/build$run.err" ] || fail "init's script, build $run: $(cat "$work/own/build$run.err")"
done
grep -qx 'target = "%Install%\\\\bin\\\\viewer.exe"' "$work/own/Viewer/setup.toml" ||
    fail "init's shortcut: $(grep target "$work/own/Viewer/setup.toml")"
packed=$("$packtool" list "$work/own/Viewer/Viewer Setup/1" | awk '/^[0-9][0-9][0-9][0-9]-/ { print $NF }' | tr '\n' ' ')
[ "$packed" = 'bin\viewer.exe readme.txt ' ] || fail "the second build in the folder packed: $packed"

# A failing signing command fails the build and leaves the earlier folder.
before=$(hashes "$a/out")
if "$tool" build "$a/setup.toml" -o "$a/out" -q --sign "false {file}" 2> "$work/sign.err"; then
    fail "a failing signing command passed"
fi
grep -q 'the signing command failed with exit code 1 on Setup.exe' "$work/sign.err" || fail "$(cat "$work/sign.err")"
[ "$(hashes "$a/out")" = "$before" ] || fail "the failed build changed the earlier folder"
[ ! -e "$a/out.partial" ] || fail "the failed build left its temporary folder"

# Progress: plain lines when not on a terminal, nothing with -q.
"$tool" build "$a/setup.toml" -o "$work/plain" 2> "$work/progress.txt" > /dev/null
grep -qx 'pack 1: 41 files, .*' "$work/progress.txt" || fail "no plain progress line: $(cat "$work/progress.txt")"
echo "setupbuild output: reproducible, clamped, dumped and rebuilt, init builds, also in its own folder"
