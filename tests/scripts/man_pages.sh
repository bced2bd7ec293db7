#!/bin/bash
# man_pages.sh SOURCE_DIR BUILD_DIR GLIMBOR GLIMBOR_VIEW WORKDIR: the manual pages against the
# programs' --help, through groff, and installed by cmake --install.
set -u
source=$1 build=$2 glimbor=$3 view=$4 work=$5
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
fail() { echo "FAIL: $*"; exit 1; }

# The options --help lists: the first word of each option line.
help_options() {
  "$1" --help | grep -E '^  +-' | sed -E 's/^ +//; s/^-h,//' | grep -oE '^--[a-z0-9-]+' | sort -u
}
# The options a page explains: the tagged paragraphs of its OPTIONS section.
page_options() {
  sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$1" | grep -A1 '^\.TP' | grep -E '^\.B' |
    sed 's/\\-/-/g' | grep -oE -- '--[a-z0-9-]+' | sort -u
}
# The page as text, without roff's escapes.
page_text() {
  sed 's/\\-/-/g; s/\\f[BIR]//g' "$1"
}

for program in "$glimbor" "$view"; do
  name=$(basename "$program")
  page=$source/docs/man/$name.1
  [ -f "$page" ] || fail "no manual page $page"
  help_options "$program" > help.txt
  page_options "$page" > page.txt
  [ -s help.txt ] || fail "$name --help lists no options"
  diff help.txt page.txt > diff.txt ||
    fail "$name.1 and --help differ (< only in --help, > only in the page): $(tr '\n' ' ' < diff.txt)"
  # Each choice an option offers ({a,b} or a|b in --help) is named in the page.
  "$program" --help | grep -E '^  +--' | grep -oE '\{[a-z,-]+\}|[a-z-]+(\|[a-z-]+)+' |
    tr '{},|' '\n\n\n\n' | sed '/^$/d' | sort -u > choices.txt
  while read -r choice; do
    page_text "$page" | grep -qw -- "$choice" || fail "$name.1 does not name the choice '$choice'"
  done < choices.txt
  warnings=$(groff -man -ww -z -Tutf8 "$page" 2>&1)
  [ -z "$warnings" ] || fail "groff on $name.1: $warnings"
  echo "ok: $name.1 explains the $(wc -l < help.txt) options of $name --help and $(wc -l < choices.txt) choices"
done

cmake --install "$build" --prefix "$work/prefix" > install.txt 2>&1 || fail "cmake --install: $(cat install.txt)"
for file in bin/glimbor bin/glimbor-view share/man/man1/glimbor.1 share/man/man1/glimbor-view.1; do
  [ -f "prefix/$file" ] || fail "cmake --install did not install $file"
done
echo "ok: cmake --install puts both programs and both pages in place"
