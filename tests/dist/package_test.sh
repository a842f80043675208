#!/usr/bin/env bash
# Builds the Debian package from the build as README says and checks it as Debian does:
# lintian finds no error, the documents are where Debian looks for them, and any General
# MIDI SoundFont package satisfies it.
#   package_test.sh BUILD_DIR
set -uo pipefail
BUILD=$1
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

(cd "$BUILD" && cpack -G DEB -B "$WORK" >"$WORK/cpack.log" 2>&1) || {
  cat "$WORK/cpack.log"; echo "FAIL: cpack -G DEB"; exit 1; }
deb=$(ls "$WORK"/*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || { cat "$WORK/cpack.log"; echo "FAIL: cpack wrote no package"; exit 1; }

# lintian warns that it runs as root (in containers); its findings are the lines with a tag.
lintian --fail-on error "$deb" >"$WORK/lintian.log" 2>&1 || fail "lintian reports errors"
grep -E '^[EWI]:' "$WORK/lintian.log"

depends=$(dpkg-deb -f "$deb" Depends)
grep -q -F 'fluid-soundfont-gm | sf2-soundfont-gm' <<<"$depends" ||
  fail "Depends does not accept any General MIDI SoundFont: $depends"
long=$(dpkg-deb -f "$deb" Description | awk 'length > 80')
[ -z "$long" ] || fail "description lines over 80 characters: $long"
contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for f in ./usr/share/doc/ruvo/copyright ./usr/share/doc/ruvo/changelog.gz \
         ./usr/share/man/man1/ruvo.1.gz ./usr/share/man/man1/ruvo-render.1.gz \
         ./usr/share/man/man1/ruvo-notes.1.gz ./usr/share/man/man1/ruvo-wav.1.gz \
         ./usr/bin/ruvo ./usr/bin/ruvo-render ./usr/bin/ruvo-notes ./usr/bin/ruvo-wav; do
  grep -q -x -F "$f" <<<"$contents" || fail "the package lacks $f"
done

[ $failures -eq 0 ] && echo "package test passed"
exit $((failures > 0))
