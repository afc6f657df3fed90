#!/usr/bin/env bash
# Signing: the programs carry no link time; a throwaway self-signed certificate made here with openssl,
# setupbuild --sign running osslsigncode on Setup.exe and UnInstall.exe, both
# signatures verified, and the signed setup installed by Setup.exe under Wine;
# the same for a single file, signed whole, which installs from itself.
#   setupbuild_signing.sh WORK_DIR SETUPBUILD WIN32_DIR WINE_RUN BUILD_ROOT
set -euo pipefail
work="$1"; tool="$2"; win32="$3"; wine_run="$4"; build_root="$5"
. "$(dirname "$0")/signed_product.sh"
printf '\n[build]\nsign = "%s"\n' "$sign" >> setup.toml

# The programs carry no link time, so two builds of one commit are the same bytes.
python3 - "$win32/bin/Setup.exe" "$win32/bin/UnInstall.exe" <<'PY' || fail "a program carries a link time"
import struct, sys
for path in sys.argv[1:]:
    data = open(path, "rb").read()
    pe, = struct.unpack_from("<I", data, 0x3C)
    stamp, = struct.unpack_from("<I", data, pe + 8)
    if stamp != 0:
        sys.exit("%s: link time %d" % (path, stamp))
PY
"$tool" build setup.toml -o signed -q --setup-exe "$win32/bin/Setup.exe" --uninstall-exe "$win32/bin/UnInstall.exe"
for program in Setup.exe UnInstall.exe; do
    osslsigncode verify -CAfile cert.pem -in "signed/$program" > "verify-$program.log" 2>&1 ||
        fail "$program: $(cat "verify-$program.log")"
    grep -q 'Signature verification: ok' "verify-$program.log" || fail "$program: $(cat "verify-$program.log")"
    ! cmp -s "signed/$program" "$win32/bin/$program" || fail "$program was not signed"
done

"$tool" build setup.toml -o single.exe --single-file -q --setup-exe "$win32/bin/Setup.exe" \
    --uninstall-exe "$win32/bin/UnInstall.exe"
osslsigncode verify -CAfile cert.pem -in single.exe > verify-single.log 2>&1 || fail "single.exe: $(cat verify-single.log)"
grep -q 'Signature verification: ok' verify-single.log || fail "single.exe: $(cat verify-single.log)"

# Z: is the Linux root on the test ground.
SUITE_SIGNED_SETUP="Z:$(cd signed && pwd | tr / '\\')" SUITE_SIGNED_SINGLE_FILE="Z:$(pwd | tr / '\\')\\single.exe" \
    "$wine_run" "$build_root" 280 "$win32/tests/e2e_tests.exe" --gtest_filter='SignedSetup.*:SignedSingleFile.*' \
    --gtest_color=no > wine.log 2>&1 || fail "$(cat wine.log)"
grep -q '\[  PASSED  \] 2 tests' wine.log || fail "$(cat wine.log)"
echo "setupbuild signing: both programs and the single file signed and verified, the signed setup and single file install"
