#!/usr/bin/env bash
# Draws the product's mark (a "Q": a ring with a tail and a dot inside) and renders from it the
# tray icons (monochrome, light and dark) and the splash clip. Run by hand when the artwork
# changes; the results are committed, so neither the build nor the tests need ffmpeg.
#
#   Resources/make-media.sh        (needs ffmpeg and the Inter font: apt-get install ffmpeg fonts-inter)
#
# The clip is H.264 in MP4 (yuv420p, no sound), the source of the animated GIF that the
# application plays.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The mark as a white-on-black mask, drawn large and scaled down for smooth edges.
ring='between(hypot(X-W/2\,Y-H/2)\,W*0.27\,W*0.37)'
tail='lt(abs((X-W*0.60)-(Y-H*0.60))/sqrt(2)\,W*0.05)*gte((X-W*0.60)+(Y-H*0.60)\,0)*lte((X-W*0.60)+(Y-H*0.60)\,W*0.42)'
dot='lt(hypot(X-W/2\,Y-H/2)\,W*0.07)'
ffmpeg -v error -y -f lavfi -i "color=c=black:s=1024x1024,format=gray" \
  -vf "geq=lum='255*max(max($ring\,$tail)\,$dot)'" -frames:v 1 "$tmp/mask.png"

# Tray icons: the mark in one colour on a transparent ground, drawn at eight times the size and
# scaled down. "light" is for light panels (a dark mark), "dark" for dark panels (a white mark).
for size in 22 32 64; do
  for variant in light:0 dark:255; do
    name=${variant%%:*}
    level=${variant##*:}
    big=$((size * 8))
    ffmpeg -v error -y -f lavfi -i "color=c=black:s=${big}x${big},format=rgba" \
      -vf "geq=r=$level:g=$level:b=$level:a='255*max(max($ring\,$tail)\,$dot)',scale=${size}:${size}:flags=area" \
      -frames:v 1 "$here/images/tray/quellstay-$name-$size.png"
  done
done

# The splash clip: 2.4 s at 25 frames per second, 720x540 (the window shows 720x533 of it). The
# mark grows and fades in on the purple ground, then the word mark fades in beneath it.
font=/usr/share/fonts/opentype/inter/Inter-SemiBold.otf
ffmpeg -v error -y -f lavfi -i "color=c=#6A3FE0:s=720x540:r=25:d=2.4" -loop 1 -i "$tmp/mask.png" \
  -filter_complex "\
[1:v]format=gray,scale=220:220:flags=area[m];\
color=c=white:s=220x220:r=25:d=2.4,format=rgba[w];\
[w][m]alphamerge,fade=t=in:st=0.1:d=0.8:alpha=1,\
scale=w='220*min(1\,0.6+0.4*t/0.9)':h='220*min(1\,0.6+0.4*t/0.9)':eval=frame[mark];\
[0:v][mark]overlay=x='(W-w)/2':y='(H-h)/2-50':eval=frame:shortest=1,\
drawtext=fontfile=$font:text=Quellstay:fontsize=54:fontcolor=white:x=(w-text_w)/2:y=h/2+95:\
alpha='if(lt(t\,1.0)\,0\,min(1\,(t-1.0)/0.6))',format=yuv420p[v]" \
  -map "[v]" -t 2.4 -c:v libx264 -profile:v main -preset slow -crf 28 -movflags +faststart -an \
  "$here/video/splashscreen.mp4"

# What the application plays: the clip's frames decoded once into an animated GIF (one palette of
# 256 colours for the whole clip, no dithering, 40 ms a frame, played once), which Qt's own image
# reader decodes. The clip's few colours (the purple ground, white and the blends between them)
# fit one palette: the frames differ from the clip's by about 57 dB PSNR. The application thus
# needs no video decoder, and no media framework stays loaded for the life of the process.
ffmpeg -v error -y -i "$here/video/splashscreen.mp4" -filter_complex \
  "[0:v]split[a][b];[a]palettegen=max_colors=256:stats_mode=full:reserve_transparent=1[p];\
[b][p]paletteuse=dither=none:diff_mode=rectangle" \
  -loop -1 -final_delay 0 "$here/video/splashscreen.gif"
