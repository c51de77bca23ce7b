#!/bin/sh
# Builds the libFuzzer targets with clang, AddressSanitizer and UBSan, outside
# the main CMake build: cfb_fuzzer (compound files) and reg_fuzzer (registry
# files). Usage: fuzz/build.sh OUTPUT_FOLDER
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
out=${1:-$root/build-fuzz}
mkdir -p "$out"
flags="-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I $root"
clang++ $flags "$here/cfb_fuzzer.cpp" "$root"/platform/compound/*.cpp "$root/platform/unicode.cpp" \
  -o "$out/cfb_fuzzer"
clang++ $flags "$here/reg_fuzzer.cpp" "$root/tools/regfile/reg_parser.cpp" "$root/tools/regfile/reg_text.cpp" \
  "$root/tools/regfile/reg_roots.cpp" "$root/tools/regfile/reg_error.cpp" "$root/platform/unicode.cpp" \
  "$root/platform/strings_common.cpp" "$root/platform/posix/strings.cpp" "$root/platform/posix/oleaut.cpp" \
  -o "$out/reg_fuzzer"
echo "$out/cfb_fuzzer"
echo "$out/reg_fuzzer"
