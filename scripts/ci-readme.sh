#!/usr/bin/env bash
# Every command block of README.md, run verbatim in the order the README
# gives them, from the repository's top folder, in one shell, as a reader
# following it would: its first block (bash scripts/sample.sh) makes the fresh
# sample machine the others work on. Run it after the Linux build (as
# scripts/test.sh does): the README's examples use that build's files.
#
# A block's fence says what it is, and every fence must say it:
#   sh            commands, run; any failing command fails the check
#   console       a transcript: each "$ " line (with the lines its "\" ends
#                 continue) is run, and what it prints must be the lines
#                 that follow it, identifiers in braces aside ("Killed" is
#                 the shell's word for a command killed by SIGKILL)
#   sh ci         commands that CI runs itself (scripts/test.sh), not again
#   sh windows    commands for Windows or the Windows build's own prefix
#   sh install    commands that install outside the repository, as
#                 scripts/ci-install-package.sh does in a folder of its own
#   sh bench      benchmarks, which are not part of CI
#   text, cpp, cmake, js   no commands: output, listings, code
# A fence without a word, or with another one, fails the check: no block is
# passed over without saying so. The check lists every block with what it
# did with it. Files the blocks leave in the repository's tree are removed
# again.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$repo"
# The blocks name the build's files by their place in the repository.
if [ -n "${ZX_BUILD_ROOT:-}" ] && [ "$(cd "$ZX_BUILD_ROOT" 2>/dev/null && pwd)" != "$repo/build" ]; then
  echo "ci-readme: ZX_BUILD_ROOT moves build/ elsewhere, and the README's blocks name build/; run it without" >&2
  exit 1
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/zx-readme-XXXXXX")

untracked() { git -C "$repo" ls-files --others --exclude-standard | sort; }
untracked >"$work/untracked-before"
cleanup() {
  untracked >"$work/untracked-after"
  comm -13 "$work/untracked-before" "$work/untracked-after" | while IFS= read -r left; do
    rm -f -- "$repo/$left"
  done
  rm -rf "$work"
}
trap cleanup EXIT

# The blocks, cut out as files, and the script that runs them.
python3 - "$repo/README.md" "$work" <<'PYTHON'
import re, sys, pathlib

readme, work = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
not_run = {
    "sh ci": "CI runs these itself (scripts/test.sh)",
    "sh windows": "for Windows or the Windows build's own prefix",
    "sh install": "installs outside the repository (scripts/ci-install-package.sh does it in a folder of its own)",
    "sh bench": "benchmarks, not part of CI",
    "text": "no commands (output or a listing)",
    "cpp": "no commands (C++ code)",
    "cmake": "no commands (CMake code)",
    "js": "no commands (a script for the Windows script host)",
}
lines = readme.read_text(encoding="utf-8").split("\n")
blocks, at = [], 0
while at < len(lines):
    fence = re.match(r"^```(.*)$", lines[at])
    if not fence:
        at += 1
        continue
    start, info = at + 1, " ".join(fence.group(1).split())
    at += 1
    body = []
    while at < len(lines) and not lines[at].startswith("```"):
        body.append(lines[at])
        at += 1
    if at == len(lines):
        sys.exit(f"README.md:{start}: a block that is never closed")
    at += 1
    blocks.append((start, info, body))

def quote(text):
    return "'" + text.replace("'", "'\\''") + "'"

driver, bad = ["set -uo pipefail", "source " + quote(str(work / "steps.sh"))], []
for number, (line, info, body) in enumerate(blocks, 1):
    where = f"README.md:{line}"
    if info == "sh":
        path = work / f"block{number}.sh"
        path.write_text("\n".join(body) + "\n", encoding="utf-8")
        print(f"{where}: sh: run")
        driver.append(f"zx_run {quote(where)} {quote(str(path))}")
    elif info == "console":
        print(f"{where}: console: its commands run, their output compared")
        commands = 0
        i = 0
        while i < len(body):
            if not body[i].startswith("$ "):
                sys.exit(f"README.md:{line + i}: a transcript line before its first command: {body[i]!r}")
            command = [body[i][2:]]
            while command[-1].endswith("\\") and i + 1 < len(body):
                i += 1
                command.append(body[i])
            i += 1
            shown = []
            while i < len(body) and not body[i].startswith("$ "):
                shown.append(body[i])
                i += 1
            commands += 1
            stem = work / f"block{number}.{commands}"
            pathlib.Path(f"{stem}.sh").write_text("\n".join(command) + "\n", encoding="utf-8")
            pathlib.Path(f"{stem}.expected").write_text("".join(s + "\n" for s in shown), encoding="utf-8")
            driver.append(f"zx_transcript {quote(where)} {quote(str(stem))}")
    elif info in not_run:
        print(f"{where}: {info}: not run: {not_run[info]}")
    else:
        bad.append(f"{where}: the fence {info!r} does not say what the block is (see scripts/ci-readme.sh)")
for problem in bad:
    print(problem, file=sys.stderr)
if bad:
    sys.exit(1)
(work / "driver.sh").write_text("\n".join(driver) + "\n", encoding="utf-8")
PYTHON

cat >"$work/steps.sh" <<'STEPS'
# Runs one sh block in this shell; a failing command ends the check.
zx_run() {
  echo "=== $1"
  set -e
  source "$2"
  set +e
}
zx_guids() { sed -E 's/\{[0-9A-Fa-f]{8}(-[0-9A-Fa-f]{4}){3}-[0-9A-Fa-f]{12}\}/{GUID}/g' "$1"; }
# Runs one transcript command and compares what it printed.
zx_transcript() {
  echo "=== $1: \$ $(head -n 1 "$2.sh")"
  local status=0
  (source "$2.sh") >"$2.out" 2>&1 || status=$?
  sed -E '/: line [0-9]+: +[0-9]+ Killed /d' "$2.out" >"$2.actual"
  if ((status == 137)); then echo "Killed" >>"$2.actual"; fi
  if ! diff -u <(zx_guids "$2.expected") <(zx_guids "$2.actual"); then
    echo "ci-readme: $1: the command printed otherwise than the README shows (above: - README, + printed)" >&2
    exit 1
  fi
}
STEPS

bash "$work/driver.sh"
echo "ci-readme: every command block of README.md ran as shown"
