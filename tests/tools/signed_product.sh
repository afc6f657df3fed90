# The product of both signing tests, sourced with the work folder in $work:
# a throwaway self-signed certificate made here with openssl (cert.pem,
# key.pem), one file to install and setup.toml without [build]; the command
# line that signs with them is in $sign. Leaves the shell in $work.
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work/program"
cd "$work"
openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 2 \
    -subj "/CN=Suite Signing Test" 2> openssl.log || fail "$(cat openssl.log)"
printf 'signed product' > program/viewer.txt
cat > setup.toml <<'TOML'
[product]
name = "Signed Viewer"
install_directory = "%ProgramFiles%\\${PRODUCT}\\"

[[component]]
name = "Program"
source = "program"
destination = "%Install%\\"

[[program_group]]
name = "Viewer"
target = "%Install%\\viewer.txt"
TOML
sign="osslsigncode sign -certs cert.pem -key key.pem -n Viewer -in '{file}' -out '{file}.signed' > /dev/null && mv '{file}.signed' '{file}'"
