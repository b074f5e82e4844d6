#!/bin/sh
# copy-prefix.sh FROM TO: makes TO a copy of the Wine prefix FROM, which no program may be using.
#
# Wine never writes the programs and libraries that it installs into a prefix, so the copy shares those files
# with FROM (hard links, most of its 700 MB); every other file, the registry among them, is its own.
set -eu
from=$1
to=$2
rm -rf "$to" "$to.new"
cp -al "$from" "$to.new"
find "$to.new" -type f ! \( -iname '*.dll' -o -iname '*.exe' -o -iname '*.drv' -o -iname '*.sys' \
    -o -iname '*.ocx' -o -iname '*.acm' -o -iname '*.cpl' -o -iname '*.tlb' -o -iname '*.ax' \) \
    -exec sh -c 'for file do cp -p "$file" "$file.own" && mv -f "$file.own" "$file"; done' sh {} +
mv "$to.new" "$to"
