#!/usr/bin/env bash
# Checks that an AAX bundle's shared object exports exactly the seven entry points of our AAX
# layer and none of our other symbols.
set -euo pipefail
so="$1"
expected="ACFCanUnloadNow ACFGetClassFactory ACFGetSDKVersion ACFRegisterComponent ACFRegisterPlugin ACFShutdown ACFStartup"
actual="$(nm -D --defined-only "$so" | awk '{ print $NF }' | sort | tr '\n' ' ' | sed 's/ $//')"
if [[ "$actual" != "$expected" ]]; then
    echo "exported: $actual"
    echo "expected: $expected"
    exit 1
fi
echo "exports: $actual"
