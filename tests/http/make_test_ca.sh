#!/usr/bin/env bash
# Makes a throwaway CA and a server certificate for "localhost" (and no IP
# address, so that https://127.0.0.1 is a host-name mismatch) in <dir>:
# ca.pem, server.pem, server.key. Reuses a complete set already there.
set -euo pipefail
dir="$1"
[ -s "$dir/ca.pem" ] && [ -s "$dir/server.pem" ] && [ -s "$dir/server.key" ] && exit 0
mkdir -p "$(dirname "$dir")"
tmp=$(mktemp -d "$dir.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
openssl ecparam -name prime256v1 -genkey -noout -out ca.key 2>/dev/null
openssl req -x509 -new -key ca.key -sha256 -days 30 -subj "/CN=volan test CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -out ca.pem 2>/dev/null
openssl ecparam -name prime256v1 -genkey -noout -out server.key 2>/dev/null
openssl req -new -key server.key -subj "/CN=localhost" -out server.csr 2>/dev/null
printf 'subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\nkeyUsage=digitalSignature,keyEncipherment\n' > ext.cnf
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 30 -sha256 \
  -extfile ext.cnf -out server.pem 2>/dev/null
chmod 600 server.key ca.key
# Another process may have finished first; either complete set is fine.
if mkdir "$dir" 2>/dev/null; then
  cp ca.pem server.pem server.key "$dir/"
fi
for i in $(seq 50); do
  [ -s "$dir/server.key" ] && exit 0
  sleep 0.1
done
exit 1
