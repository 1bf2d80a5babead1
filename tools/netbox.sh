#!/usr/bin/env bash
# netbox.sh COMMAND [ARGS...]
#
# Runs COMMAND in a private network sandbox: its own mount and network namespaces
# (unshare -m -n, needs root; a network namespace of its own lets parallel runs use the
# same fixed ports and keeps the machine's loopback untouched), where
#   - /etc/hosts maps the application host and dl0 ... dl19.<content domain> to 127.0.0.1,
#   - /etc/ssl/certs holds only a test CA made for this run, which signs the test server's
#     certificate (Qt reads its trusted certificates from that folder),
#   - the test publisher server (tools/server) listens on loopback,
# and returns COMMAND's exit status. Nothing outside the sandbox changes.
#
# Environment read:
#   NETBOX_NO_SERVER=1   do not start the server
#   NETBOX_PUBLISHER     publisher folder (default: a new empty one, removed afterwards)
#   NETBOX_FAULTS        fault plan file given to the server at start
#   NETBOX_KEEP=1        keep the run's folder (certificates, logs) and print where it is
#   NETBOX_SHARE_NET=1   keep the machine's network namespace (only the mounts are private):
#                        for a command that must reach abstract sockets, such as a session bus
#                        started by dbus-launch; the server's ports must then be free
#   TARSILO_SERVER       the server executable (default: found next to COMMAND's build tree)
# Environment given to COMMAND:
#   TARSILO_SERVER, TARSILO_PUBLISHER_DIR, TARSILO_SERVER_CONTROL (http://127.0.0.1:PORT),
#   TARSILO_SERVER_LOG (request log, JSON lines), TARSILO_SERVER_DIAG (the server's own log),
#   NETBOX_DIR, NETBOX_CA, NETBOX_CERT, NETBOX_KEY, and NETBOX_OTHER_CERT / NETBOX_OTHER_KEY:
#   a certificate for the same hosts signed by a CA that is not trusted.
set -uo pipefail

die() { echo "netbox: $*" >&2; exit 125; }

# ---- inside the namespaces -------------------------------------------------------------
if [ "${NETBOX_STAGE:-}" = inside ]; then
    unset NETBOX_STAGE
    mount --bind "$NETBOX_DIR/hosts" /etc/hosts || die "cannot mount /etc/hosts"
    mount --bind "$NETBOX_DIR/certs" /etc/ssl/certs || die "cannot mount /etc/ssl/certs"
    if [ "${NETBOX_SHARE_NET:-}" != 1 ]; then ip link set lo up || die "cannot bring up loopback"; fi

    server_pid=""
    cmd_pid=""
    stop_server() {
        [ -n "$server_pid" ] || return 0
        kill -TERM "$server_pid" 2>/dev/null
        for _ in $(seq 50); do kill -0 "$server_pid" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$server_pid" 2>/dev/null
        wait "$server_pid" 2>/dev/null
        server_pid=""
    }
    on_signal() {
        [ -n "$cmd_pid" ] && kill -TERM "$cmd_pid" 2>/dev/null
        stop_server
        exit 143
    }
    trap on_signal TERM INT HUP

    if [ "${NETBOX_NO_SERVER:-}" != 1 ]; then
        args=(--publisher "$TARSILO_PUBLISHER_DIR" --cert "$NETBOX_CERT" --key "$NETBOX_KEY"
              --requests "$TARSILO_SERVER_LOG" --log "$TARSILO_SERVER_DIAG" --ready-file "$NETBOX_DIR/ready"
              --other-cert "$NETBOX_OTHER_CERT" --other-key "$NETBOX_OTHER_KEY")
        [ -n "${NETBOX_FAULTS:-}" ] && args+=(--faults "$NETBOX_FAULTS")
        "$TARSILO_SERVER" "${args[@]}" </dev/null &
        server_pid=$!
        for _ in $(seq 100); do
            [ -e "$NETBOX_DIR/ready" ] && break
            kill -0 "$server_pid" 2>/dev/null || break
            sleep 0.1
        done
        if [ ! -e "$NETBOX_DIR/ready" ]; then
            echo "netbox: the server did not start; its log:" >&2
            cat "$TARSILO_SERVER_DIAG" >&2 2>/dev/null
            stop_server
            exit 125
        fi
    fi

    # In the background so that a signal reaches the trap at once; stdin stays the caller's.
    "$@" <&0 &
    cmd_pid=$!
    wait "$cmd_pid"
    rc=$?
    cmd_pid=""
    stop_server
    exit "$rc"
fi

# ---- outside: prepare and enter ----------------------------------------------------------
[ $# -ge 1 ] || die "usage: netbox.sh COMMAND [ARGS...]"
[ "$(id -u)" -eq 0 ] || die "needs root (private mount and network namespaces)"
command -v openssl >/dev/null || die "openssl is missing (tools/install-deps.sh)"
command -v unshare >/dev/null || die "unshare is missing (tools/install-deps.sh)"

find_server() {
    [ -n "${TARSILO_SERVER:-}" ] && { echo "$TARSILO_SERVER"; return; }
    local exe here cands=()
    exe=$(command -v -- "$1" 2>/dev/null || true)
    if [ -n "$exe" ]; then
        here=$(dirname "$(readlink -f "$exe")")
        # tests live in <build>/tests, tools in <build>/tools/<name>
        cands+=("$here/../tools/server/tarsilo-server" "$here/../server/tarsilo-server")
    fi
    cands+=("$PWD/../tools/server/tarsilo-server" "$PWD/tools/server/tarsilo-server")
    local c
    for c in "${cands[@]}"; do
        [ -x "$c" ] && { readlink -f "$c"; return; }
    done
    # last resort: the newest build under the source tree
    local src newest=""
    src=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
    for c in "$src"/build/*/tools/server/tarsilo-server; do
        [ -x "$c" ] && { [ -z "$newest" ] || [ "$c" -nt "$newest" ]; } && newest=$c
    done
    echo "$newest"
}

TARSILO_SERVER=$(find_server "$1")
APP_HOST=${NETBOX_APP_HOST:-app.tarsilo.test}
CONTENT_DOMAIN=${NETBOX_CONTENT_DOMAIN:-tarsilo.test}
CONTENT_HOSTS=20
CONTROL_PORT=8099
if [ -n "$TARSILO_SERVER" ] && [ -x "$TARSILO_SERVER" ]; then
    while IFS='=' read -r key value; do
        case "$key" in
            APP_HOST) APP_HOST=$value ;;
            CONTENT_DOMAIN) CONTENT_DOMAIN=$value ;;
            CONTENT_HOSTS) CONTENT_HOSTS=$value ;;
            CONTROL_PORT) CONTROL_PORT=$value ;;
        esac
    done < <("$TARSILO_SERVER" --print-hosts)
elif [ "${NETBOX_NO_SERVER:-}" != 1 ]; then
    die "tarsilo-server not found: build the target tarsilo-server or set TARSILO_SERVER"
fi

NETBOX_DIR=$(mktemp -d "${TMPDIR:-/tmp}/netbox.XXXXXX") || die "cannot make a folder"
cleanup() { [ "${NETBOX_KEEP:-}" = 1 ] && echo "netbox: kept $NETBOX_DIR" >&2 || rm -rf "$NETBOX_DIR"; }
trap cleanup EXIT
# A stop request before the sandbox runs ends here; once it runs, it is passed on to it.
inner=""
on_stop() { if [ -n "$inner" ]; then kill -TERM "$inner" 2>/dev/null; else exit 143; fi; }
trap on_stop TERM INT HUP

hosts=("$APP_HOST")
for ((i = 0; i < CONTENT_HOSTS; i++)); do hosts+=("dl$i.$CONTENT_DOMAIN"); done
{
    echo "127.0.0.1 localhost"
    echo "::1 localhost"
    echo "127.0.0.1 ${hosts[*]}"
} >"$NETBOX_DIR/hosts"

# Test CA and the server's certificate; a second CA of the same name signs a look-alike
# certificate that the sandbox does not trust.
make_ca() { # dir
    mkdir -p "$1"
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 3 \
        -subj "/CN=Tarsilo Test CA" -keyout "$1/ca.key" -out "$1/ca.pem" \
        -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
}
make_cert() { # ca-dir out-prefix
    local san="" h
    for h in "${hosts[@]}"; do san+="DNS:$h,"; done
    san+="DNS:localhost,IP:127.0.0.1"
    printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\nsubjectAltName=%s\n' \
        "$san" >"$2.ext"
    openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj "/CN=$APP_HOST" \
        -keyout "$2.key" -out "$2.csr" 2>/dev/null &&
    openssl x509 -req -in "$2.csr" -CA "$1/ca.pem" -CAkey "$1/ca.key" -CAcreateserial -days 2 \
        -extfile "$2.ext" -out "$2.pem" 2>/dev/null
}
make_ca "$NETBOX_DIR/ca" && make_cert "$NETBOX_DIR/ca" "$NETBOX_DIR/server" || die "cannot make the test CA"
make_ca "$NETBOX_DIR/other-ca" && make_cert "$NETBOX_DIR/other-ca" "$NETBOX_DIR/other" || die "cannot make the other CA"
mkdir -p "$NETBOX_DIR/certs"
cp "$NETBOX_DIR/ca/ca.pem" "$NETBOX_DIR/certs/tarsilo-test-ca.pem"
cp "$NETBOX_DIR/ca/ca.pem" "$NETBOX_DIR/certs/ca-certificates.crt"
openssl rehash "$NETBOX_DIR/certs" 2>/dev/null || c_rehash "$NETBOX_DIR/certs" >/dev/null || die "cannot hash the CA folder"

if [ -n "${NETBOX_PUBLISHER:-}" ]; then
    TARSILO_PUBLISHER_DIR=$(readlink -f "$NETBOX_PUBLISHER")
else
    TARSILO_PUBLISHER_DIR=$NETBOX_DIR/publisher
fi
mkdir -p "$TARSILO_PUBLISHER_DIR"

export NETBOX_DIR TARSILO_SERVER TARSILO_PUBLISHER_DIR
export NETBOX_CA=$NETBOX_DIR/ca/ca.pem NETBOX_CERT=$NETBOX_DIR/server.pem NETBOX_KEY=$NETBOX_DIR/server.key
export NETBOX_OTHER_CERT=$NETBOX_DIR/other.pem NETBOX_OTHER_KEY=$NETBOX_DIR/other.key
export TARSILO_SERVER_LOG=$NETBOX_DIR/requests.jsonl TARSILO_SERVER_DIAG=$NETBOX_DIR/server.log
export TARSILO_SERVER_CONTROL=http://127.0.0.1:$CONTROL_PORT

namespaces=(-m -n)
[ "${NETBOX_SHARE_NET:-}" = 1 ] && namespaces=(-m)
NETBOX_STAGE=inside unshare "${namespaces[@]}" --propagation private -- bash "$(readlink -f "${BASH_SOURCE[0]}")" "$@" <&0 &
inner=$!
wait "$inner"
rc=$?
# A signal interrupts the first wait; wait again for the sandbox to finish its clean-up.
while kill -0 "$inner" 2>/dev/null; do wait "$inner"; rc=$?; done
exit "$rc"
