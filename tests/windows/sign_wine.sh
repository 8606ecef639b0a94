#!/usr/bin/env bash
# Signing with a company's certificate, as scripts/package-windows does it when one is
# given: a throwaway certificate made here signs ensayos.exe, ensayos.com, the installer
# and its uninstaller, and osslsigncode verifies each signature against that certificate;
# the uninstaller is taken from a silent install under Wine. A PKCS#12 file with a
# password signs too.
# Usage: sign_wine.sh BUILD_DIR OUTPUT_DIR
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/base.sh"
build=$1
out=$2
: "${WINEPREFIX:?run the Windows tests through scripts/test-windows}"
rm -rf "$out"
mkdir -p "$out/dist"
cd "$out"

openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Laboratorio de prueba" \
    -addext extendedKeyUsage=codeSigning -keyout key.pem -out cert.pem 2>/dev/null
verify() {
    osslsigncode verify -CAfile "$out/cert.pem" -in "$1" >"$out/verify.log" 2>&1 ||
        { cat "$out/verify.log"; fail "$(basename "$1") carries no valid signature"; }
    grep -q "Laboratorio de prueba" "$out/verify.log" || fail "$(basename "$1") is not signed with the test's certificate"
}

ENSAYOS_DIST_DIR=$out/dist ENSAYOS_SIGN_CERT=$out/cert.pem ENSAYOS_SIGN_KEY=$out/key.pem \
    bash "$ENSAYOS_ROOT/scripts/package-windows" "$build" >package.log 2>&1 || { cat package.log; fail "package-windows failed"; }
grep -q "unsigned" package.log && fail "package-windows said it did not sign"
setup=$(echo "$out"/dist/*-setup.exe)
unzip -q "$out"/dist/*-windows-x64.zip Ensayos/ensayos.exe Ensayos/ensayos.com
verify "$out/Ensayos/ensayos.exe"
verify "$out/Ensayos/ensayos.com"
verify "$setup"

wine "$setup" /S '/D=C:\EnsayosFirmado'
wineserver -w
verify "$WINEPREFIX/drive_c/EnsayosFirmado/uninstall.exe"
wine "$WINEPREFIX/drive_c/EnsayosFirmado/uninstall.exe" /S '_?=C:\EnsayosFirmado'
wineserver -w
rm -rf "$WINEPREFIX/drive_c/EnsayosFirmado"

openssl pkcs12 -export -inkey key.pem -in cert.pem -passout pass:clave-del-pfx -out cert.p12
cp "$build/sistemas/abm/ensayos.exe" pfx.exe
ENSAYOS_SIGN_PKCS12=$out/cert.p12 ENSAYOS_SIGN_PASSWORD=clave-del-pfx bash "$ENSAYOS_ROOT/scripts/sign-windows" pfx.exe
verify "$out/pfx.exe"
echo "sign_wine: ensayos.exe, ensayos.com, the installer and the uninstaller signed and verified; a PKCS#12 file signs too"
