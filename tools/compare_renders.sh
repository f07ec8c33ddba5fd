#!/bin/sh
# Renders the windows with the build in $1 and compares them pixel for pixel
# with the pictures in $2 (made earlier by the same tool, e.g. before a
# refactoring): ./tools/compare_renders.sh build /tmp/shots-before
set -eu
BUILD="$1"
BEFORE="$2"
AFTER="$(mktemp -d)"
trap 'rm -rf "$AFTER"' EXIT
QT_QPA_PLATFORM=offscreen "$BUILD/qm-screenshots" "$AFTER" >/dev/null
status=0
for f in "$BEFORE"/*.png; do
  name="$(basename "$f")"
  if [ ! -f "$AFTER/$name" ]; then
    echo "missing: $name"; status=1; continue
  fi
  # ImageMagick's compare prints the number of differing pixels.
  diff="$(compare -metric AE "$f" "$AFTER/$name" null: 2>&1 || true)"
  if [ "$diff" = "0" ]; then echo "identical: $name"; else echo "differs ($diff pixels): $name"; status=1; fi
done
exit $status
