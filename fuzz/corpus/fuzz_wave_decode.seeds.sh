#!/usr/bin/env bash
# Seeds for the wave decoder: small wave files of two layouts, one cut short, one whose data
# chunk claims more bytes than it holds.
set -euo pipefail
out=$1
le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))\\x$(printf %02x $((($1 >> 16) & 255)))\\x$(printf %02x $((($1 >> 24) & 255)))"; }
le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))"; }
# wave CHANNELS BITS DATA_BYTES CLAIMED_DATA_BYTES
wave() {
  local channels=$1 bits=$2 bytes=$3 claimed=$4 rate=8000
  local block=$((channels * bits / 8))
  printf 'RIFF'; le32 $((36 + bytes)); printf 'WAVEfmt '; le32 16
  le16 1; le16 "$channels"; le32 $rate; le32 $((rate * block)); le16 $block; le16 "$bits"
  printf 'data'; le32 "$claimed"
  head -c "$bytes" /dev/urandom
}
wave 1 16 1600 1600 >"$out/mono16.wav"
wave 2 8 1024 1024 >"$out/stereo8.wav"
wave 1 16 1600 1600 >"$out/cut.wav"
truncate -s 100 "$out/cut.wav"
wave 1 16 400 2147483647 >"$out/lying-size.wav"
