#!/usr/bin/env bash
# Writes the product's backend settings file for the stand-in backend on this machine:
#   scripts/write-backend-settings.sh FILE PORT [UPDATE_PUBLIC_KEY]
# FILE gets mode 0600: scheme http, every host 127.0.0.1:PORT, a fresh random auth token and,
# when given, the stand-in's update public key (base64). An existing FILE is left as it is.
set -euo pipefail

if (($# < 2 || $# > 3)) || [[ ! $2 =~ ^[0-9]+$ ]] || (($2 < 1 || $2 > 65535)); then
    echo "usage: $0 FILE PORT [UPDATE_PUBLIC_KEY]" >&2
    exit 2
fi
file=$1
host=127.0.0.1:$2
key=${3:-}
if [[ -e $file ]]; then
    echo "$file exists; left as it is"
    exit 0
fi
if [[ -n $key && ! $key =~ ^[A-Za-z0-9+/]{43}=$ ]]; then
    echo "the update public key must be base64 of 32 bytes" >&2
    exit 2
fi

token=$(od -An -tx1 -N32 /dev/urandom | tr -d ' \n')
mkdir -p "$(dirname "$file")"
tmp=$(umask 077 && mktemp "$file.XXXXXX")
trap 'rm -f "$tmp"' EXIT
{
    printf '{\n  "scheme": "http",\n  "host": "%s",\n  "longLinkHost": "%s",\n' "$host" "$host"
    printf '  "configHost": "%s",\n  "authToken": "%s"' "$host" "$token"
    [[ -n $key ]] && printf ',\n  "updatePublicKey": "%s"' "$key"
    printf '\n}\n'
} >"$tmp"
chmod 600 "$tmp"
mv "$tmp" "$file"
trap - EXIT
echo "wrote $file (backend 127.0.0.1:$2)"
