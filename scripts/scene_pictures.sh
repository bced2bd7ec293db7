#!/bin/sh
# Pictures of the show for the README: one characteristic frame per scene and a contact sheet of
# the whole show (one frame every five seconds), taken from a headless run, into docs/scenes/.
#   scripts/scene_pictures.sh [BUILD_DIR]      (default: build; needs ImageMagick and python3)
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
glimbor=$build/host/glimbor
out=$root/docs/scenes
every=35  # half a second of refreshes
sheet_every=350  # five seconds

[ -x "$glimbor" ] || { echo "no $glimbor: build first (make build)" >&2; exit 1; }
command -v montage >/dev/null || { echo "needs ImageMagick (montage)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/frames" "$out"

"$glimbor" --headless --frames "$work/frames" --every "$every" --json "$work/show.json" >/dev/null

# For each scene run: the written frame nearest to a chosen fraction of the run.
python3 - "$work" "$out" "$every" <<'PY'
import json, os, shutil, sys
work, out, every = sys.argv[1], sys.argv[2], int(sys.argv[3])
fractions = {"opening": 0.93, "cube": 0.35, "credits": 0.62, "haired_font": 0.5,
             "circle_transition": 0.5, "title_fire": 0.45}
seen = {}
for scene in json.load(open(os.path.join(work, "show.json")))["scenes"]:
    name = scene["name"]
    seen[name] = seen.get(name, 0) + 1
    label = name if seen[name] == 1 else "%s_%d" % (name, seen[name])
    first, last = scene["first_frame"], scene["last_frame"]
    target = first + fractions.get(name, 0.5) * (last - first)
    frame = int(round(target / every)) * every
    frame = min(max(frame, (first + every - 1) // every * every), last // every * every)
    src = os.path.join(work, "frames", "frame_%06d.png" % frame)
    if os.path.exists(src):
        shutil.copy(src, os.path.join(out, label + ".png"))
        print("%s: frame %d" % (label, frame))
PY

# The contact sheet: every tenth written frame, labelled with its time in the show.
sheet=""
for f in $(ls "$work/frames" | sort); do
  n=$(echo "$f" | sed 's/[^0-9]//g' | sed 's/^0*//')
  n=${n:-0}
  if [ $((n % sheet_every)) -eq 0 ]; then
    label=$(awk -v n="$n" 'BEGIN { printf "%.0f s", n / 70.086 }')
    convert "$work/frames/$f" -scale 50% -background black -fill white -gravity south \
      -splice 0x14 -pointsize 11 -annotate +0+1 "$label" "$work/sheet_$f"
    sheet="$sheet $work/sheet_$f"
  fi
done
# shellcheck disable=SC2086
montage $sheet -tile 8x -geometry +2+2 -background black "$out/contact_sheet.png"
echo "wrote $out"
