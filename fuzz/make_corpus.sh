#!/usr/bin/env bash
# Writes the fuzzers' seed inputs into fuzz/corpus/. The first byte of a
# pipeline input says how it splits into files (see pipeline_input.h).
set -euo pipefail
cd "$(dirname "$0")"
mkdir -p corpus/pipeline corpus/word
cd corpus

# The 8 bytes of a tile whose four words are all the 16-bit value $1.
tile() { local lo hi; lo=$(printf '%02x' $(($1 & 255))); hi=$(printf '%02x' $(($1 >> 8))); printf "\\x$lo\\x$hi%.0s" 1 2 3 4; }
# One tile per argument.
tiles() { local t; for t in "$@"; do tile "$t"; done; }
# $1 repeated $2 times.
repeat() { local i; for ((i = 0; i < $2; ++i)); do printf '%s' "$1"; done; }

cd pipeline
printf '\x00' >no-tiles
{ printf '\x00'; tiles 7; } >one-tile
{ printf '\x00'; tiles 0 1 2 1 2 1; } >two-groups
{ printf '\x00'; tiles 3; printf '\x01\x02\x03\x04'; } >not-whole-tiles
# 300 tiles, the last 36 repeating tiles 0 to 11 and F6 to 107 (hexadecimal): heads of
# one, two and three hexadecimal digits.
{ printf '\x00'; tiles $(seq 0 263) $(seq 0 17) $(seq 246 263); } >300-tiles
# A companion that fits: tiles 0 and 2 equal, tile 1 only in its bytes.
{ printf '\x01'; tiles 5 5 5 6; printf '\x25\x01\x30\x01\x25\x01\x00\x00'; } >acts-like
# A companion of 3 bytes, the wrong size: tiles 0 and 1 equal.
{ printf '\x02\x03'; tiles 9 9; printf '\x25\x01\x30'; } >acts-like-wrong-size
# After 0xFF0 generated tiles: heads from FF0 to 1003, and tile 5 repeated.
{ printf '\xf8'; for ((t = 0; t < 40; ++t)); do tile $((t % 20)); done; printf 'GEN\x05\x00\x00\x00\x00'; } >after-ff0
# After 0xFFF0 generated tiles: heads from FFF0 to 10003.
{ printf '\xfc'; for ((t = 0; t < 40; ++t)); do tile $((t % 20)); done; } >after-fff0

cd ../word
printf ' \t a.bin\r\nb.bin\vc.bin\fd.bin  ' >whitespace
printf 'C:\\work\\page1.bin "C:\\My Tiles\\a.bin" tiles.dat ab abc abcd\n' >paths
printf 'C:\\J\xc3\xbcrgen\\\xe3\x83\xa6.bin tiles\xc3\xa9 \xe3\x83\xa6\xe3\x83\xbc\xe3\x82\xb6 \xf0\x9f\x98\x80abc' >utf-8
printf '\x80\x80abc a\x80\x80\x80bcd \xff\xfeab\xc3 \xc3' >stray-bytes
{ repeat x 500; printf '\n'; repeat y 501; printf ' next.bin'; } >longest-and-too-long
{ repeat $'\xc3\xa9' 500; printf ' a'; repeat $'\x80' 2000; } >too-many-bytes
cat >quotes <<'END'
"C:\My Hacks\a.bin" "" "q.bin
'/home/me/My Hacks/it'\''s.bin' "a b"c 'x
END
