#!/usr/bin/env bash
# The ordering flow of the Windows build: acmeorder.exe under Wine, over WinHTTP,
# against Pebble and pebble-challtestsrv started here on 127.0.0.1 with a
# throwaway TLS root. The root is trusted only in the build's Wine prefix (current
# user's Root store) for the length of the test. HTTP-01 (acmeorder's own
# responder) for a domain and one more name, then DNS-01 for a wildcard name.
set -euo pipefail
: "${VR_WINE_EXEC:?}" "${VR_BIN:?}"
work=$(mktemp -d /tmp/vr-wine-pebble-XXXXXX)
pids=()
cleanup() {
  "$VR_WINE_EXEC" "$VR_BIN/acme_trust_root.exe" --remove "$work/tls-root.pem" >/dev/null 2>&1 || true
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do timeout 5 tail --pid="$p" -f /dev/null 2>/dev/null || kill -9 "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'; }
wait_port() { for _ in $(seq 1 200); do (exec 3<>/dev/tcp/127.0.0.1/"$1") 2>/dev/null && return 0; sleep 0.1; done; return 1; }

cd "$work"
openssl req -x509 -newkey rsa:2048 -nodes -keyout tls-root.key -out tls-root.pem -days 2 -subj '/CN=Vantorel Wine test root' \
  -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null
openssl req -newkey rsa:2048 -nodes -keyout localhost.key -out localhost.csr -subj /CN=localhost 2>/dev/null
printf 'subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' > ext.cnf
openssl x509 -req -in localhost.csr -CA tls-root.pem -CAkey tls-root.key -CAcreateserial -out localhost.pem -days 2 \
  -extfile ext.cnf 2>/dev/null

port=$(free_port); mgmt=$(free_port); chal=$(free_port); dns=$(free_port); http=$(free_port)
cat > pebble.json <<JSON
{"pebble":{"listenAddress":"127.0.0.1:$port","managementListenAddress":"127.0.0.1:$mgmt","certificate":"$work/localhost.pem",
"privateKey":"$work/localhost.key","httpPort":$http,"tlsPort":$(free_port),"ocspResponderURL":"","externalAccountBindingRequired":false}}
JSON
pebble-challtestsrv -management 127.0.0.1:$chal -dns01 127.0.0.1:$dns -http01 '' -https01 '' -tlsalpn01 '' \
  -defaultIPv4 127.0.0.1 -defaultIPv6 '' >challtestsrv.log 2>&1 &
pids+=($!)
PEBBLE_VA_NOSLEEP=1 pebble -config pebble.json -dnsserver 127.0.0.1:$dns >pebble.log 2>&1 &
pids+=($!)
wait_port $port && wait_port $mgmt && wait_port $chal || { echo "Pebble did not start"; cat pebble.log; exit 1; }

# Exactly one "error:" line in the tool's output.
one_error() {
  local n
  n=$(grep -c '^error:' <<<"$1" || true)
  [ "$n" = 1 ] || { echo "expected one error line, got $n"; exit 1; }
}
winpath() { echo "Z:${1//\//\\}"; }
order() {
  timeout 120 "$VR_WINE_EXEC" "$VR_BIN/acmeorder.exe" --directory "https://localhost:$port/dir" \
    --account-key "$(winpath "$work/account.key")" --domain-key "$(winpath "$work/domain.key")" --out "$(winpath "$work")" "$@" | tr -d '\r'
}
# Before the root is trusted the TLS check refuses Pebble: one error, no hang.
out=$(order --domain vantorel.test --challenge http-01 --http-port $http) && { echo "untrusted root accepted"; exit 1; }
echo "untrusted: $out"
one_error "$out"
grep -q 'not trusted' <<<"$out" || { echo "the error does not say the root is not trusted"; exit 1; }

"$VR_WINE_EXEC" "$VR_BIN/acme_trust_root.exe" "$work/tls-root.pem"

curl -sS --max-time 10 --cacert tls-root.pem "https://localhost:$mgmt/roots/0" -o ca-root.pem
curl -sS --max-time 10 --cacert tls-root.pem "https://localhost:$mgmt/intermediates/0" -o ca-int.pem

out=$(order --domain vantorel.test --san www.vantorel.test --challenge http-01 --http-port $http)
echo "http-01: $out"
[ -f "$work/vantorel.test.crt" ] || { echo "no certificate"; tail -20 pebble.log; exit 1; }
openssl verify -CAfile ca-root.pem -untrusted ca-int.pem "$work/vantorel.test.crt"
openssl x509 -noout -text -in "$work/vantorel.test.crt" | grep -q 'DNS:www.vantorel.test'
[ "$(openssl x509 -noout -modulus -in "$work/vantorel.test.crt")" = "$(openssl rsa -noout -modulus -in "$work/domain.key")" ]

out=$(order --domain '*.vantorel.test' --challenge dns-01 --dns-set-txt "http://127.0.0.1:$chal/set-txt")
echo "dns-01: $out"
openssl verify -CAfile ca-root.pem -untrusted ca-int.pem "$work/_.vantorel.test.crt"

# A directory nobody listens on: one error, no hang.
out=$(timeout 120 "$VR_WINE_EXEC" "$VR_BIN/acmeorder.exe" --directory "https://localhost:$(free_port)/dir" \
  --account-key "$(winpath "$work/account.key")" --domain-key "$(winpath "$work/domain.key")" --out "$(winpath "$work")" \
  --domain vantorel.test --challenge http-01 --http-port $http | tr -d '\r') && { echo "unreachable directory succeeded"; exit 1; }
echo "unreachable: $out"
one_error "$out"
echo "ordering flow under Wine: OK"
