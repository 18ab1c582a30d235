#!/bin/sh
# Makes the certificates of the HTTPS test servers with the openssl command-line tool:
#   ca.pem            the test CA (the test programs embed it as their trusted bundle)
#   server.pem/.key   127.0.0.1 and localhost, signed by the test CA
#   wronghost.pem/.key  signed by the test CA for another host name only
#   expired.pem/.key  127.0.0.1, signed by the test CA, valid only in 2020
#   selfsigned.pem/.key 127.0.0.1, signed by itself
# usage: make_test_pki.sh OUT_DIR
set -eu
out=$1
rm -rf "$out"
mkdir -p "$out/ca-db"
cd "$out"

# P-256 keys: quick handshakes under Wine.
key="-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"

openssl req -x509 $key -keyout ca.key -out ca.pem -days 3650 \
  -subj "/CN=Ravelin Test CA" -addext "basicConstraints=critical,CA:TRUE" \
  -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null

# Signs NAME.csr with the test CA for the given subjectAltName and validity options.
sign() {
  name=$1; san=$2; shift 2
  printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' \
    "$san" > "$name.ext"
  : > ca-db/index.txt
  cat > ca-db/ca.cnf <<CNF
[ca]
default_ca = test
[test]
database = ca-db/index.txt
new_certs_dir = ca-db
serial = ca-db/serial
rand_serial = yes
default_md = sha256
policy = any
copy_extensions = none
unique_subject = no
[any]
commonName = supplied
CNF
  openssl ca -batch -config ca-db/ca.cnf -cert ca.pem -keyfile ca.key -in "$name.csr" \
    -out "$name.pem" -extfile "$name.ext" -notext "$@" 2>/dev/null
}

request() {
  openssl req $key -keyout "$1.key" -out "$1.csr" -subj "/CN=$2" 2>/dev/null
}

request server 127.0.0.1
sign server "IP:127.0.0.1,DNS:localhost" -days 3650
request wronghost wrong.example
sign wronghost "DNS:wrong.example" -days 3650
request expired 127.0.0.1
sign expired "IP:127.0.0.1,DNS:localhost" -startdate 20200101000000Z -enddate 20201231000000Z

openssl req -x509 $key -keyout selfsigned.key -out selfsigned.pem -days 3650 \
  -subj "/CN=127.0.0.1" -addext "subjectAltName=IP:127.0.0.1,DNS:localhost" 2>/dev/null
rm -rf ca-db ./*.csr ./*.ext
