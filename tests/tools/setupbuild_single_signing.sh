#!/usr/bin/env bash
# A signed single file: with a throwaway certificate made here, the sign
# command signs the inner UnInstall.exe before it is placed and then the
# whole file; osslsigncode verifies both signatures, the directory is still
# found before the outer signature, every item but the signed uninstaller is
# the unsigned build's, setupbuild verify checks both signatures (and says
# when it cannot), and the dump gives the unsigned Setup program back.
#   setupbuild_single_signing.sh WORK_DIR SETUPBUILD WIN32_DIR ITEMS_PY
set -euo pipefail
work="$1"; tool="$2"; win32="$3"; items="$4"
. "$(dirname "$0")/signed_product.sh"
programs=(--setup-exe "$win32/bin/Setup.exe" --uninstall-exe "$win32/bin/UnInstall.exe")
"$tool" build setup.toml -o plain --single-file -q "${programs[@]}"
"$tool" build setup.toml -o signed --single-file -q "${programs[@]}" --sign "$sign" 2> sign.log || fail "$(cat sign.log)"

python3 "$items" list signed.exe > signed.txt || fail "the directory does not read before the signature"
python3 "$items" list plain.exe > plain.txt
[ "$(grep -v UnInstall.exe signed.txt)" = "$(grep -v UnInstall.exe plain.txt)" ] ||
    fail "the signed file's items moved: $(cat signed.txt)"
python3 "$items" extract signed.exe UnInstall.exe inner.exe
! cmp -s inner.exe "$win32/bin/UnInstall.exe" || fail "the inner UnInstall.exe was not signed"
for file in signed.exe inner.exe; do
    osslsigncode verify -CAfile cert.pem -in "$file" > "verify-$file.log" 2>&1 || fail "$file: $(cat "verify-$file.log")"
    grep -q 'Signature verification: ok' "verify-$file.log" || fail "$file: $(cat "verify-$file.log")"
done
# verify checks both signatures with osslsigncode, trusting the throwaway
# certificate; without osslsigncode it says they were not checked, which is
# a damage only when signatures are required; a byte changed after signing
# breaks the outer signature.
"$tool" verify signed.exe --ca-file cert.pem --require-signatures > verify.out 2> verify.err || fail "$(cat verify.err)"
grep -qx 'signed.exe: sound; signatures: 2 verified' verify.out || fail "$(cat verify.out)"
PATH=/nonexistent "$tool" verify signed.exe > unchecked.out 2> unchecked.err || fail "$(cat unchecked.err)"
grep -qx 'signed.exe: sound; signatures: 0 verified, 2 not checked (osslsigncode is not installed)' unchecked.out ||
    fail "$(cat unchecked.out)"
if PATH=/nonexistent "$tool" verify signed.exe --require-signatures > /dev/null 2> required.err; then
    fail "unchecked signatures passed as required"
fi
grep -q "signed.exe: its signature cannot be checked: osslsigncode is not installed" required.err || fail "$(cat required.err)"
read -r _ settings _ _ < <(grep '^Settings ' signed.txt)
python3 - signed.exe changed.exe $((settings + 5)) <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
data[int(sys.argv[3])] ^= 0x01
open(sys.argv[2], "wb").write(data)
PY
if "$tool" verify changed.exe --ca-file cert.pem > /dev/null 2> changed.err; then fail "verify passed a changed signed file"; fi
grep -q 'changed.exe: its signature does not verify' changed.err || fail "$(cat changed.err)"
grep -q 'changed.exe, item Settings: an item.s bytes do not match their SHA-256' changed.err || fail "$(cat changed.err)"

# The dump takes the Setup program back as it was before the signature.
"$tool" dump signed.exe -o dump > /dev/null
cmp dump/programs/Setup.exe "$win32/bin/Setup.exe" || fail "the dump's Setup program is not the unsigned one"
echo "setupbuild signed single file: both signatures verify, the items stay where they were"
