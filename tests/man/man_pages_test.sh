#!/usr/bin/env bash
# The manual pages as man shows them: each page of the build (the source
# with the version put in) renders without a warning, and every option that
# its program's --help prints appears in the rendered page.
#
# Usage: man_pages_test.sh BUILD_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
status=0
complain() { echo "man pages: $*"; status=1; }
export LC_ALL=C.UTF-8

for program in teldra qdgen ccx2qd qd2vtu qdrender qdconvert; do
  page=$build/man/$program.1
  binary=$build/$program
  [ -x "$binary" ] || binary=$build/tools/$program
  [ -f "$page" ] || { complain "no page $page"; continue; }
  [ -x "$binary" ] || { complain "no program $program in $build"; continue; }
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || complain "$program.1 renders with warnings: $warnings"
  # Wide lines, so that no option is broken over two.
  text=$(MANWIDTH=400 man -l "$page" 2>/dev/null)
  grep -q "^NAME" <<<"$text" || complain "$program.1 renders no NAME section"
  for section in SYNOPSIS DESCRIPTION OPTIONS FILES "EXIT STATUS" EXAMPLES; do
    grep -q "^$section" <<<"$text" || complain "$program.1 has no $section section"
  done
  help=$("$binary" --help) || complain "$program --help failed"
  options=$(grep -oE '(^|[][ (,|])--?[a-zA-Z][a-zA-Z0-9-]*' <<<"$help" | sed 's/^[][ (,|]//' | sort -u)
  [ -n "$options" ] || complain "$program --help prints no option"
  for option in $options; do
    grep -qE -- "(^|[^a-zA-Z0-9-])$option([^a-zA-Z0-9-]|\$)" <<<"$text" ||
      complain "$program --help prints $option, which its page does not name"
  done
done
[ "$status" = 0 ] && echo "man pages: the six pages render without a warning and name every option of --help"
exit $status
