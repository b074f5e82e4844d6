#!/bin/sh
# Runs a Windows program under Wine, for CTest and for the programs that the tests start.
#
# A test holds one Wine prefix of a pool while it runs (the resource wine_prefix; tests/wine-prefixes.json lists
# them), and CTest names it in CTEST_RESOURCE_GROUP_0_WINE_PREFIX as "id:p3,slots:1". The program then runs in
# $MORVANE_PREFIXES/p3, made as a copy of $WINEPREFIX when it is missing. Anything else runs in $WINEPREFIX.
slot=${CTEST_RESOURCE_GROUP_0_WINE_PREFIX:-}
if [ -n "$slot" ] && [ -n "${MORVANE_PREFIXES:-}" ]; then
    id=${slot#id:}
    id=${id%%,*}
    pool=$MORVANE_PREFIXES/$id
    if [ ! -f "$pool/ready" ] && [ -f "${WINEPREFIX:-}/ready" ]; then
        mkdir -p "$MORVANE_PREFIXES"
        (
            flock 9
            [ -f "$pool/ready" ] || "$(dirname "$0")/copy-prefix.sh" "$WINEPREFIX" "$pool"
        ) 9>"$MORVANE_PREFIXES/.lock"
    fi
    WINEPREFIX=$pool
    export WINEPREFIX
fi
# Wine's services and desktop inherit the output of the program that first needs them, and CTest would wait for
# them to close it. ./run starts them in every prefix beforehand; without it, a program of our own does.
if [ -z "${MORVANE_WINE_STARTED:-}" ]; then
    wine rundll32 user32.dll,GetDesktopWindow </dev/null >/dev/null 2>&1 || true
fi
exec wine "$@"
