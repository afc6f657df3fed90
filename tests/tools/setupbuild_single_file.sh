#!/usr/bin/env bash
# setupbuild --single-file: the one file is the Setup program, then the
# folder build's own files (Settings, the packs, Logo.bmp, UnInstall.exe) in
# that order, then their directory, and nothing else; two builds of one
# script in two places give the same bytes; [build] single_file asks for it
# and --folder overrides that; verify finds it sound and names each damage
# of a damaged one; packtool reads its packs by number; the dump builds the
# same file again; only
# OUTPUT.exe is left in the output's place, and a failed or damaging signing
# command leaves the earlier file as it was.
#   setupbuild_single_file.sh WORK_DIR SETUPBUILD ITEMS_PY PACKTOOL
set -euo pipefail
work="$1"; tool="$2"; items="$3"; packtool="$4"
fail() { echo "FAIL: $*" >&2; exit 1; }

a="$work/a"
rm -rf "$work"
# Stand-ins for the programs, two components' files and a logo (a BMP header
# of 590 x 60 pixels is all the logo check reads).
python3 - "$a" <<'PY'
import os, sys, random
def write(name, data, when=None):
    path = os.path.join(sys.argv[1], name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f: f.write(data)
    if when: os.utime(path, (when, when))
rnd = random.Random(5)
write("Setup.exe", b"MZ program")
write("UnInstall.exe", b"MZ remover")
for i in range(12):
    text = "".join(rnd.choice(["alpha ", "beta\n", "0123 "]) for _ in range(rnd.randint(0, 2000)))
    write("program/" + ("sub/" if i % 3 == 0 else "") + "file%02d.txt" % i, text.encode(), 1000000000 + i * 86400)
write("docs/readme.txt", b"Read me.\n" * 20)
write("logo.bmp", b"BM" + bytes(16) + (590).to_bytes(4, "little") + (60).to_bytes(4, "little") + bytes(40))
PY
cat > "$a/setup.toml" <<'TOML'
[product]
name = "Single Tool"
install_directory = "%ProgramFiles%\\${PRODUCT}\\"
logo = "logo.bmp"

[[component]]
name = "Program"
source = "program"
destination = "%Install%\\"

[[component]]
name = "Docs"
source = "docs"
destination = "%Install%\\docs\\"
store = true

[build]
setup_exe = "Setup.exe"
uninstall_exe = "UnInstall.exe"
time_zone = "UTC"
TOML
cp -a "$a" "$work/b"

"$tool" build "$a/setup.toml" -o "$a/folder" -q
"$tool" build "$a/setup.toml" -o "$a/out" --single-file -q
[ "$(LC_ALL=C ls "$a" | tr '\n' ' ')" = 'Setup.exe UnInstall.exe docs folder logo.bmp out.exe program setup.toml ' ] ||
    fail "the build left: $(ls "$a")"

# The items are the folder's files, in this order, each where the directory says.
python3 "$items" list "$a/out.exe" > "$work/items.txt" || fail "the directory does not read"
[ "$(awk '{ print $1 }' "$work/items.txt" | tr '\n' ' ')" = 'Settings 1 2 Logo.bmp UnInstall.exe ' ] ||
    fail "items: $(cat "$work/items.txt")"
offset=$(stat -c %s "$a/Setup.exe")
cmp -n "$offset" "$a/out.exe" "$a/Setup.exe" || fail "the file does not start with the Setup program"
while read -r name at length digest; do
    [ "$at" = "$offset" ] || fail "$name lies at $at, not right after the item before it ($offset)"
    [ "$length" = "$(stat -c %s "$a/folder/$name")" ] || fail "$name: length $length"
    [ "$digest" = "$(sha256sum < "$a/folder/$name" | cut -c1-64)" ] || fail "$name: SHA-256"
    cmp <(tail -c +$((at + 1)) "$a/out.exe" | head -c "$length") "$a/folder/$name" || fail "$name differs from the folder's"
    offset=$((at + length))
done < "$work/items.txt"
# The sum of the program, the items and the directory, nothing else.
read -r program end directory size < <(python3 "$items" layout "$a/out.exe")
[ "$end" = "$size" ] && [ $((offset + directory)) = "$size" ] ||
    fail "size $size is not program and items ($offset) and directory ($directory)"

# Reproducible: another place, another time zone and thread count, the same bytes.
TZ=Asia/Tokyo "$tool" build "$work/b/setup.toml" -o "$work/b/out" --single-file -j 1 -q
cmp "$a/out.exe" "$work/b/out.exe" || fail "two builds of one script differ"

# [build] single_file asks for it (-o out.exe names the file itself); --folder overrides it.
echo 'single_file = true' >> "$work/b/setup.toml"
"$tool" build "$work/b/setup.toml" -o "$work/b/named.exe" -q
cmp "$a/out.exe" "$work/b/named.exe" || fail "[build] single_file made another file"
"$tool" build "$work/b/setup.toml" -o "$work/b/asfolder" --folder -q
[ -d "$work/b/asfolder" ] && [ ! -e "$work/b/asfolder.exe" ] || fail "--folder did not make a folder"

# verify: the single file and the folder are sound, their programs unsigned
# (a damage only when signatures are required); a flipped byte in a pack
# names the item's digest and the entry's CRC, one in the logo its digest.
for setup in "$a/out.exe" "$a/folder"; do
    "$tool" verify "$setup" > "$work/verify.out" 2> "$work/verify.err" || fail "verify $setup: $(cat "$work/verify.err")"
    grep -qx "$setup: sound; signatures: 0 verified, 2 unsigned" "$work/verify.out" || fail "$(cat "$work/verify.out")"
    if "$tool" verify "$setup" --require-signatures > /dev/null 2> "$work/verify.err"; then
        fail "verify $setup took unsigned programs as signed"
    fi
    grep -q 'UnInstall.exe: unsigned, and signatures are required' "$work/verify.err" || fail "$(cat "$work/verify.err")"
done
flip() {  # flip FILE OUT OFFSET
    python3 - "$@" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
data[int(sys.argv[3])] ^= 0x10
open(sys.argv[2], "wb").write(data)
PY
}
read -r _ pack1 length1 _ < <(grep '^1 ' "$work/items.txt")
read -r _ logo _ _ < <(grep '^Logo.bmp ' "$work/items.txt")
flip "$a/out.exe" "$work/pack.exe" $((pack1 + length1 - 20))
flip "$a/out.exe" "$work/logo.exe" $((logo + 30))
cp -r "$a/folder" "$work/folder"
flip "$a/folder/1" "$work/folder/1" $((length1 - 20))
damaged() {  # damaged SETUP EXPECTED...
    local setup="$1"; shift
    if "$tool" verify "$setup" > /dev/null 2> "$work/damaged.err"; then fail "verify passed $setup"; fi
    for expected in "$@"; do grep -qF "$expected" "$work/damaged.err" || fail "$setup: $(cat "$work/damaged.err")"; done
}
damaged "$work/pack.exe" "pack.exe, item 1: an item's bytes do not match their SHA-256" \
    'pack.exe, item 1: entry sub\file09.txt: CRC-Checksum error'
damaged "$work/logo.exe" "logo.exe, item Logo.bmp: an item's bytes do not match their SHA-256"
damaged "$work/folder" 'folder/1: entry sub\file09.txt: CRC-Checksum error' \
    "folder/1: its length or CRC-32 is not the one Settings records"

# packtool reads a pack inside the single file by its number as it reads the
# folder's pack file, and says so when it is given the single file itself.
"$packtool" list --pack 1 "$a/out.exe" > "$work/list-single.txt"
"$packtool" list "$a/folder/1" > "$work/list-folder.txt"
cmp "$work/list-single.txt" "$work/list-folder.txt" || fail "list --pack 1 differs from the folder's"
"$packtool" extract --pack 2 "$a/out.exe" "$work/extracted" > /dev/null
diff -r "$a/docs" "$work/extracted" || fail "extract --pack 2 differs from the component's files"
if "$packtool" list "$a/out.exe" > /dev/null 2> "$work/plain.err"; then fail "packtool took the single file for a pack"; fi
grep -q 'out.exe is a single-file setup: name one of its packs with --pack N' "$work/plain.err" || fail "$(cat "$work/plain.err")"
if "$packtool" verify --pack 3 "$a/out.exe" 2> "$work/none.err"; then fail "packtool found a pack 3"; fi
grep -q 'out.exe: it holds no pack 3' "$work/none.err" || fail "$(cat "$work/none.err")"

# The dump of the single file builds it again byte for byte, from the
# programs it carries.
"$tool" dump "$a/out.exe" -o "$work/dump" > /dev/null
cmp "$work/dump/programs/Setup.exe" "$a/Setup.exe" || fail "the dump's Setup program differs"
"$tool" build "$work/dump/setup.toml" -o "$work/rebuilt" -q
cmp "$a/out.exe" "$work/rebuilt.exe" || fail "the dump's rebuild differs"

# A failing signing command, and one that leaves the items out of place:
# each fails the build, and the earlier file and its place stay as they were.
before=$(sha256sum < "$a/out.exe")
if "$tool" build "$a/setup.toml" -o "$a/out" --single-file -q --sign "false {file}" 2> "$work/sign.err"; then
    fail "a failing signing command passed"
fi
grep -q 'the signing command failed with exit code 1 on UnInstall.exe' "$work/sign.err" || fail "$(cat "$work/sign.err")"
if "$tool" build "$a/setup.toml" -o "$a/out" --single-file -q --sign "printf x >> '{file}'" 2> "$work/damage.err"; then
    fail "a signing command that damaged the file passed"
fi
grep -q 'the signing command damaged the single file: its directory is gone' "$work/damage.err" ||
    fail "$(cat "$work/damage.err")"
[ "$(sha256sum < "$a/out.exe")" = "$before" ] || fail "a failed build changed the earlier file"
[ ! -e "$a/out.exe.partial" ] && [ ! -e "$a/out.exe.previous" ] || fail "a failed build left its temporary files"

# Refused before anything is written: a Setup program that is a single file
# already, and a single file that would replace its own Setup program.
if "$tool" build "$a/setup.toml" -o "$work/again" --single-file --setup-exe "$a/out.exe" 2> "$work/nested.err"; then
    fail "a single file was made of a single file"
fi
grep -q 'out.exe is a single-file setup itself' "$work/nested.err" || fail "$(cat "$work/nested.err")"
if "$tool" build "$a/setup.toml" -o "$a/Setup" --single-file 2> "$work/self.err"; then
    fail "the single file replaced its Setup program"
fi
grep -q 'would replace the Setup.exe it is made of' "$work/self.err" || fail "$(cat "$work/self.err")"
cmp -s "$a/Setup.exe" <(printf 'MZ program') || fail "the Setup program was changed"
[ ! -e "$work/again.exe" ] || fail "a refused build wrote its file"
echo "setupbuild single file: the folder's items in order, nothing more, reproducible, safe to fail"
