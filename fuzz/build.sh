#!/bin/sh
# Builds the libFuzzer target with clang, AddressSanitizer and UBSan, outside
# the main CMake build. Usage: fuzz/build.sh OUTPUT_FOLDER
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
out=${1:-$root/build-fuzz}
mkdir -p "$out"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I "$root" "$here/cfb_fuzzer.cpp" "$root"/platform/compound/*.cpp "$root/platform/unicode.cpp" \
  -o "$out/cfb_fuzzer"
echo "$out/cfb_fuzzer"
