#!/usr/bin/env bash
# Renders packaging/icons/quillory.svg to the hicolor PNG sizes kept beside it.
# The PNGs are committed, so a build needs no renderer; run this after a change
# to the SVG (rsvg-convert is in Debian's librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/../packaging/icons"
for size in 16 22 24 32 48 64 128 256 512; do
  mkdir -p "hicolor/${size}x${size}/apps"
  rsvg-convert -w "$size" -h "$size" quillory.svg -o "hicolor/${size}x${size}/apps/quillory.png"
done
