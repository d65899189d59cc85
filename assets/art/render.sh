#!/usr/bin/env bash
# Renders the SVG art in this folder into ../images at the exact sizes and
# colour depths the program loads. The PNG/ICO results are committed, so the
# build itself needs none of these tools.
#
# Needs: rsvg-convert, pngquant, icotool (icoutils), ImageMagick 6 (called as
# /usr/bin/convert, since an earlier `convert` on PATH may be something else).
# fire.svg and strokes.svg are written by gen_flames.py and gen_strokes.py;
# rerun those first after editing them.
set -euo pipefail

ART="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
OUT="$ART/../images"
IM=/usr/bin/convert
TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT

svg() { rsvg-convert -w "$2" -h "$3" "$ART/$1" -o "$4"; }

# palette PNG with at most N colours; pngquant keeps the alpha channel
quant() {
    pngquant --force --speed 1 --strip "$2" --output "$3" -- "$1"
}

# --- background and flames ---------------------------------------------
svg scene.svg 420 350 "$TMP/scene.png"
$IM "$TMP/scene.png" -crop 351x350+0+0 +repage -alpha off "$TMP/background.png"
quant "$TMP/background.png" 256 "$OUT/background.png"

# The fire lies over the scene's bottom rows in window coordinates; each
# cell i is then cut at the window x of its box (8 + 16 i), so a lit box
# shows exactly the picture that would be under it, plus fire.
svg fire.svg 420 60 "$TMP/fire.png"
$IM "$TMP/scene.png" -crop 420x60+0+269 +repage "$TMP/fire.png" -composite \
    -alpha off "$TMP/wall.png"
cells=()
for i in $(seq 0 24); do
    x0=$(( i * 431 / 25 ))
    x1=$(( (i + 1) * 431 / 25 ))
    $IM "$TMP/wall.png" -crop "$(( x1 - x0 ))x60+$(( 8 + 16 * i ))+0" +repage "$TMP/cell$i.png"
    cells+=("$TMP/cell$i.png")
done
$IM "${cells[@]}" +append +repage "$TMP/flames.png"
quant "$TMP/flames.png" 256 "$OUT/flames.png"

# --- icons: 32 and 16 px, 16 colours, plus an .ico holding both ----------
for name in eye kivo config credits; do
    svg "$name.svg" 32 32 "$TMP/$name-32.png"
    svg "$name-16.svg" 16 16 "$TMP/$name-16.png"
    # hard alpha edges: icons have no soft shadows and .ico masks are 1-bit
    for s in 32 16; do
        $IM "$TMP/$name-$s.png" -channel A -threshold 50% +channel "$TMP/$name-$s-a.png"
    done
    quant "$TMP/$name-32-a.png" 16 "$OUT/$name.png"
    quant "$TMP/$name-16-a.png" 16 "$OUT/$name-16.png"
    # kivo.ico, the Windows program's, is made below at more sizes
    [ "$name" = kivo ] || $IM "$OUT/$name.png" "$OUT/$name-16.png" "$OUT/$name.ico"
done

# --- the phrase editor's icon: 48 px, full colour, for the desktop menus -----
svg kivo-frases.svg 48 48 "$OUT/kivo-frases.png"

# --- the Windows programs' icons, at the sizes Explorer and the task bar ask for ---
# The 256 px picture goes in as PNG, as Windows reads it: kilobytes where a bitmap takes 256.
# Kivo's is made 256 px by repeating each pixel, which keeps the 16-colour drawing crisp.
$IM "$OUT/kivo.png" -filter point -resize 256x256 "PNG32:$TMP/kivo-256.png"
for s in 48 24; do $IM "$OUT/kivo.png" -filter Lanczos -resize ${s}x$s "PNG32:$TMP/kivo-$s.png"; done
icotool -c -o "$OUT/kivo.ico" --raw="$TMP/kivo-256.png" "$TMP/kivo-48.png" "$OUT/kivo.png" "$TMP/kivo-24.png" \
    "$OUT/kivo-16.png"
for s in 256 32 24 16; do $IM "$OUT/kivo-frases.png" -resize ${s}x$s "PNG32:$TMP/kivo-frases-$s.png"; done
icotool -c -o "$OUT/kivo-frases.ico" --raw="$TMP/kivo-frases-256.png" "$OUT/kivo-frases.png" \
    "$TMP/kivo-frases-32.png" "$TMP/kivo-frases-24.png" "$TMP/kivo-frases-16.png"

# --- logo: strictly black and white, 1 bit -------------------------------
svg logo.svg 871 744 "$TMP/logo.png"
$IM "$TMP/logo.png" -background black -alpha remove -alpha off -colorspace Gray \
    -threshold 50% -type Bilevel -depth 1 "PNG8:$TMP/logo1.png"
$IM "$TMP/logo1.png" -type Bilevel -define png:bit-depth=1 -define png:color-type=0 \
    "$OUT/logo.png"

# --- brush strokes --------------------------------------------------------
svg strokes.svg 124 226 "$TMP/strokes.png"
$IM "$TMP/strokes.png" -background '#C0C0C0' -alpha remove -alpha off "$TMP/strokes-flat.png"
quant "$TMP/strokes-flat.png" 16 "$OUT/strokes.png"
