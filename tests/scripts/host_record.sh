#!/bin/bash
# --record, checked with ffprobe and ffmpeg; run by host_record.cmake as
#   host_record.sh MODE GLIMBOR WORKDIR
# MODE mkv:        5 s of the opening (without the DOS prompt): FFV1 at 1600 x 1200, square
#                  pixels; every frame within
#                  1 ms of its place on the VGA's frame grid; as many frames as the run
#                  presented; three frames equal the --frames pictures scaled 5 x 6 (nearest);
#                  the FLAC track is the --wav capture sample for sample, then silence to the
#                  end of the last frame. At quality fast, lossless H.264: the same pictures.
# MODE mp4:        the same 5 s as H.264 yuv420p and AAC at exactly 25175000/359200 frames a
#                  second, its index first; the sound as long as the pictures within one frame.
#                  Then 7 s to 13 s at quality fast as .mp4 and .webm: every frame decodes
#                  cleanly, seeking gives the frame decoding gives, the video starts at 0, each
#                  of the opening's three flashes there is on screen within a frame of its
#                  note's onset in the file's own sound.
# MODE webm_scale: VP9 and Opus, shown at 4:3 at any scale; --record-scale 1 keeps 320 x 200
#                  with a 5:6 sample aspect and the frames' exact pixels; a recording opens on
#                  a second of the DOS prompt, silent; the whole show closes on two seconds of
#                  the screen it restored, with a chapter for each scene and a title.
# MODE range:      --start 100 --until 105 records the frames of those 5 s, the first of them
#                  the --frames picture of its number; the sound of the recording and of the
#                  WAV fades in over 10 ms, and the two are the same sound.
# MODE audio:      .flac, .opus and .m4a: the sound alone, aligned with the WAV (FLAC exactly).
# MODE still:      --still at a scene and at a time equals the --frames picture, scaled.
# MODE clip:       .gif and .apng clips of a range: each frame at its show time rounded to the
#                  format's unit (GIF: centiseconds, APNG: milliseconds) with its delay to the
#                  next, runs of the same picture one frame, none shown under what Chromium
#                  honours (2 cs, 11 ms), every frame's colours those of its --frames picture at
#                  the clip's scale; one palette when the clip's colours fit in 256 (an APNG's
#                  then paletted), a GIF's frames their own where the show's palette changes.
# MODE pipe:       --record - writes Matroska to standard output, read by ffprobe to its end.
# MODE errors:     a name with no known form, a target that is not a file, a full disk (the run
#                  stops there), a range without frames, a GIF in the vga look: exit 1 with the reason, nothing left
#                  behind.
set -u
mode=$1 glimbor=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1

fail() { echo "FAIL: $*"; exit 1; }

# The VGA's frame period is 359200 / 25175000 s; an audio frame at 44100 Hz is 1/44100 s.
readonly dots=359200 clock=25175000 rate=44100

# Fields of one stream, in the order asked, on one line: probe FILE STREAM(v|a) FIELD...
probe() {
  local file=$1 stream=$2 field values=()
  shift 2
  for field; do
    values+=("$(ffprobe -v error -select_streams "$stream" -show_entries "stream=$field" \
      -of default=nw=1:nk=1 "$file")")
  done
  echo "${values[*]}"
}
# The run's presented frames, from its JSON summary.
summary_frames() { sed -n 's/.*"frames": \([0-9]*\).*/\1/p' "$1"; }
# Frame N of a video as raw RGB.
video_frame() {
  ffmpeg -v error -i "$1" -vf "select=eq(n\,$2)" -frames:v 1 -f rawvideo -pix_fmt rgb24 -y "$3" ||
    fail "cannot decode frame $2 of $1"
}
# A --frames picture as raw RGB, then scaled by the given filter. (Palette pictures go to RGB
# first: FFmpeg's scaler would take their colours through YUV.)
picture() {
  ffmpeg -v error -i "$1" -vf "format=rgb24${3:+,$3}" -f rawvideo -pix_fmt rgb24 -y "$2" ||
    fail "cannot read $1"
}
# The frames of a video whose picture turns bright at once (a whole-screen flash), by number.
flash_frames() {
  ffprobe -v error -f lavfi -i "movie=$1,scale=160:120,signalstats" \
    -show_entries frame_tags=lavfi.signalstats.YAVG -of csv=p=0 |
    awk 'NR > 1 && $1 > 200 && $1 - last > 20 { printf "%d ", NR - 1 } { last = $1 }'
}
# For each frame number given, "FRAME MS": the frame's start minus the onset of the sound
# nearest it in the video's own audio, in milliseconds. The onset is the 1 ms window, within
# 100 ms of the frame, that is loudest against the 20 ms before it.
flash_offsets() {
  ffmpeg -v error -i "$1" -map 0:a -ac 1 -ar $rate -f s16le - | od -An -v -td2 -w2 |
    awk -v frames="$2" -v dots=$dots -v clock=$clock -v rate=$rate '
      { energy[NR] = energy[NR - 1] + $1 * $1 }  # energy[i]: of the samples before sample i
      END {
        win = int(rate / 1000); before = int(rate / 50); reach = int(rate / 10)
        n = split(frames, f, " ")
        for (k = 1; k <= n; ++k) {
          t = f[k] * dots / clock; centre = int(t * rate); best = -1
          for (i = centre - reach; i <= centre + reach; ++i) {
            if (i < before) continue
            r = (energy[i + win] - energy[i]) / ((energy[i] - energy[i - before]) * win / before + 1)
            if (r > best) { best = r; onset = i + win / 2 }
          }
          printf "%d %.1f\n", f[k], (t - onset / rate) * 1000
        }
      }'
}
# The decoded audio of a video as 16-bit stereo samples.
video_audio() { ffmpeg -v error -i "$1" -map 0:a -f s16le -ac 2 -y "$2" || fail "no audio in $1"; }

case $mode in
mkv)
  "$glimbor" --headless --max-seconds 5 --record a.mkv --no-prompt --wav a.wav --json s.json \
    --frames f --every 100 > /dev/null 2> err.txt || fail "status $?: $(cat err.txt)"
  frames=$(summary_frames s.json)
  [ "$frames" -gt 300 ] || fail "only $frames frames in 5 s"
  video=$(probe a.mkv v codec_name pix_fmt width height sample_aspect_ratio display_aspect_ratio)
  [ "$video" = "ffv1 bgr0 1600 1200 1:1 4:3" ] || fail "video: $video"
  [ "$(probe a.mkv a codec_name sample_rate)" = "flac 44100" ] ||
    fail "audio: $(probe a.mkv a codec_name sample_rate)"
  # Matroska keeps milliseconds: frame n at n * 359200 / 25175 ms, rounded.
  ffprobe -v error -select_streams v -show_entries packet=pts -of csv=p=0 a.mkv > pts.txt
  [ "$(wc -l < pts.txt)" = "$frames" ] || fail "$(wc -l < pts.txt) video frames for $frames"
  off=$(awk -v d=$dots -v c=$clock '{ e = ($1 * c - (NR - 1) * d * 1000); if (e < 0) e = -e;
        if (e >= c) { print NR - 1 ": " $1 " ms"; exit } }' pts.txt)
  [ -z "$off" ] || fail "frame off its place by 1 ms or more: $off"
  for n in 100 200 300; do
    video_frame a.mkv $n v.rgb
    picture "f/frame_000$n.png" p.rgb "scale=iw*5:ih*6:flags=neighbor"
    cmp -s v.rgb p.rgb || fail "frame $n differs from its --frames picture"
  done
  cmp -s <(video_frame a.mkv 100 /dev/stdout) <(video_frame a.mkv 300 /dev/stdout) &&
    fail "frames 100 and 300 are the same picture"
  # The sound: the capture up to the end of the last frame, silence where the capture ended
  # before it. A frame comes once its field has been drawn, so the run may also stop after the
  # last frame's end; either way each fades out over its own last 10 ms.
  video_audio a.mkv a.raw
  raw_bytes=$(stat -c %s a.raw)
  samples=$((raw_bytes / 4))
  expected=$((frames * dots * rate / clock))
  [ "$samples" = "$expected" ] || fail "$samples audio frames, $expected in $frames video frames"
  wav_bytes=$(($(stat -c %s a.wav) - 44))
  [ "$wav_bytes" -gt $((rate * 4 * 4)) ] || fail "the WAV holds only $wav_bytes bytes"
  common=$((wav_bytes < raw_bytes ? wav_bytes : raw_bytes))
  cmp -s -n "$((common - rate * 4 / 100))" <(tail -c +45 a.wav) a.raw ||
    fail "the FLAC track is not the WAV"
  [ "$(tail -c +$((wav_bytes + 1)) a.raw | tr -d '\000' | wc -c)" = 0 ] ||
    fail "sound after the capture's end"
  # At --record-quality fast: lossless H.264 in RGB, the very same pictures.
  "$glimbor" --headless --max-seconds 5 --record b.mkv --no-prompt --record-quality fast \
    > /dev/null 2> err.txt || fail "fast: status $?: $(cat err.txt)"
  video=$(probe b.mkv v codec_name profile width height sample_aspect_ratio)
  [ "$video" = "h264 High 4:4:4 Predictive 1600 1200 1:1" ] || fail "fast video: $video"
  count=$(ffprobe -v error -select_streams v -show_entries packet=pts -of csv=p=0 b.mkv | wc -l)
  [ "$count" = "$frames" ] || fail "fast: $count video frames for $frames"
  for n in 100 200 300; do
    video_frame b.mkv $n v.rgb
    picture "f/frame_000$n.png" p.rgb "scale=iw*5:ih*6:flags=neighbor"
    cmp -s v.rgb p.rgb || fail "fast: frame $n differs from its --frames picture"
  done
  ;;
mp4)
  "$glimbor" --headless --max-seconds 5 --record a.mp4 --no-prompt --json s.json > /dev/null \
    2> err.txt || fail "status $?: $(cat err.txt)"
  frames=$(summary_frames s.json)
  video=$(probe a.mp4 v codec_name pix_fmt width height sample_aspect_ratio nb_frames)
  [ "$video" = "h264 yuv420p 1600 1200 1:1 $frames" ] || fail "video: $video"
  # Players read the index before the pictures (faststart).
  [ "$(grep -aobE 'moov|mdat' a.mp4 | head -n 1 | cut -d: -f2)" = moov ] ||
    fail "the index is not at the start"
  # 25175000 / 359200 in lowest terms.
  for field in r_frame_rate avg_frame_rate; do
    [ "$(probe a.mp4 v $field)" = 125875/1796 ] || fail "$field $(probe a.mp4 v $field)"
  done
  [ "$(probe a.mp4 a codec_name sample_rate)" = "aac 44100" ] ||
    fail "audio: $(probe a.mp4 a codec_name sample_rate)"
  video_seconds=$(probe a.mp4 v duration)
  audio_seconds=$(probe a.mp4 a duration)
  awk -v v="$video_seconds" -v a="$audio_seconds" -v p=$((dots * 1000000 / clock)) \
    'BEGIN { d = (v - a) * 1e6; exit !(d < p && -d < p) }' ||
    fail "audio $audio_seconds s against video $video_seconds s"
  # Rows 0, 25 and 41 of position 1 each come with a flash, in both lossy forms (the .webm's
  # Opus has an encoder delay the container keeps), at the quality whose encoders take runs of
  # frames on several lanes (where the machine has the CPUs for them).
  for form in mp4 webm; do
    "$glimbor" --headless --start 7 --until 13 --record sync.$form --record-quality fast \
      --no-prompt > /dev/null 2> err.txt || fail "sync .$form: status $?: $(cat err.txt)"
    [ "$(probe sync.$form v start_time)" = 0.000000 ] ||
      fail ".$form: the video starts at $(probe sync.$form v start_time)"
    # 6 s: 420 or 421 frames, each decoded without a word from the decoder.
    count=$(ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames \
      -of csv=p=0 sync.$form 2> decode.txt)
    [ "$count" -ge 420 ] && [ "$count" -le 421 ] || fail ".$form: $count frames decoded in 6 s"
    [ -s decode.txt ] && fail ".$form does not decode cleanly: $(head -n 3 decode.txt)"
    # Seeking to a frame's time (in the third run of frames) gives the picture decoding from the
    # start gives.
    at=$(ffprobe -v error -select_streams v -show_entries packet=pts_time -of csv=p=0 sync.$form |
      sed -n 301p)
    ffmpeg -v error -ss "$at" -i sync.$form -frames:v 1 -f rawvideo -pix_fmt rgb24 -y sought.rgb ||
      fail "cannot seek"
    video_frame sync.$form 300 v.rgb
    cmp -s sought.rgb v.rgb || fail ".$form: seeking to frame 300 gives another picture"
    flashes=$(flash_frames sync.$form)
    [ "$(echo $flashes | wc -w)" = 3 ] || fail ".$form: flashes in frames $flashes, not three"
    flash_offsets sync.$form "$flashes" > sync.txt
    echo ".$form: $(cat sync.txt | tr '\n' ' ')"
    awk -v p=$((dots * 1000000 / clock)) '{ d = $2 * 1000; if (d >= p || -d >= p) exit 1 }' \
      sync.txt || fail ".$form: a flash more than a frame from its note: $(cat sync.txt)"
  done
  ;;
webm_scale)
  "$glimbor" --headless --max-seconds 1 --record a.webm > /dev/null 2> err.txt ||
    fail "webm status $?: $(cat err.txt)"
  [ "$(probe a.webm v codec_name width height)" = "vp9 1600 1200" ] ||
    fail "webm video: $(probe a.webm v codec_name width height)"
  [ "$(probe a.webm a codec_name sample_rate)" = "opus 48000" ] ||
    fail "webm audio: $(probe a.webm a codec_name sample_rate)"
  # WebM keeps the display size in pixels: exactly 4:3 at every scale.
  for scale in 1 1x2 3x2; do
    "$glimbor" --headless --max-seconds 0.5 --record-scale $scale --record s.webm > /dev/null \
      2> err.txt || fail "webm at $scale: status $?: $(cat err.txt)"
    [ "$(probe s.webm v display_aspect_ratio)" = 4:3 ] ||
      fail "webm at $scale: display aspect $(probe s.webm v display_aspect_ratio)"
  done
  # The first 5 s at scale 1: the frames' exact pixels, after a second of the DOS prompt.
  "$glimbor" --headless --max-seconds 5 --record small.mkv --record-scale 1 --json s.json \
    --frames f --every 150 > /dev/null 2> err.txt || fail "scale 1 status $?: $(cat err.txt)"
  video=$(probe small.mkv v width height sample_aspect_ratio display_aspect_ratio)
  [ "$video" = "320 200 5:6 4:3" ] || fail "scale 1: $video"
  frames=$(summary_frames s.json)
  count=$(ffprobe -v error -select_streams v -show_entries packet=pts -of csv=p=0 small.mkv |
    wc -l)
  [ "$count" = $((70 + frames)) ] || fail "$count frames for $frames of the show and the prompt"
  for n in 0 150 300; do
    video_frame small.mkv $((70 + n)) v.rgb
    picture f/frame_$(printf %06d $n).png p.rgb
    cmp -s v.rgb p.rgb || fail "frame $n at scale 1 differs from its --frames picture"
  done
  video_frame small.mkv 0 prompt.rgb
  cmp -s prompt.rgb v.rgb && fail "the recording opens on the show, not on the prompt"
  video_audio small.mkv small.raw
  [ "$(head -c $((70 * dots * rate / clock * 4)) small.raw | tr -d '\000' | wc -c)" = 0 ] ||
    fail "sound under the prompt"
  # The whole show, its sound alone in .m4a (which keeps chapters): the DOS prompt, each scene
  # from its first frame, the restored text screen after the show's end; a title.
  "$glimbor" --headless --record whole.m4a --json s.json > /dev/null 2> err.txt ||
    fail "whole show status $?: $(cat err.txt)"
  frames=$(summary_frames s.json)
  [ "$(ffprobe -v error -show_entries format_tags=title -of csv=p=0 whole.m4a)" = glimbor ] ||
    fail "title: $(ffprobe -v error -show_entries format_tags=title -of csv=p=0 whole.m4a)"
  ffprobe -v error -show_entries chapter=start_time:chapter_tags=title -of csv=p=0 whole.m4a |
    tr ',' ' ' > chapters.txt
  { echo "0 DOS prompt"
    sed 's/"name": "\([a-z_]*\)", "first_frame": \([0-9]*\)/\n\1 \2\n/g' s.json |
      awk -v d=$dots -v c=$clock '/^[a-z_]* [0-9]*$/ { printf "%.3f %s\n", (70 + $2) * d / c, $1 }'
    awk -v d=$dots -v c=$clock -v n=$((70 + frames)) 'BEGIN { printf "%.3f text screen\n", n * d / c }'
  } > scenes.txt
  [ "$(wc -l < chapters.txt)" = 9 ] || fail "chapters: $(cat chapters.txt)"
  awk 'NR == FNR { t[FNR] = $1; $1 = ""; name[FNR] = $0; next }
       { want = $1; $1 = ""; d = t[FNR] - want; if (d < 0) d = -d
         if (d > 0.0011 || name[FNR] != $0) { print "chapter " FNR ":" name[FNR] " at " t[FNR] \
           ", not" $0 " at " want; bad = 1 } }
       END { exit bad }' chapters.txt scenes.txt || fail "chapters off the scenes"
  # Two seconds of the restored screen close it.
  awk -v a="$(probe whole.m4a a duration)" -v d=$dots -v c=$clock -v n=$((70 + frames + 140)) \
    'BEGIN { e = a - n * d / c; exit !(e < 0.05 && -e < 0.05) }' ||
    fail "$(probe whole.m4a a duration) s of sound for $frames frames, the prompt and the close"
  ;;
errors)
  "$glimbor" --headless --record a.avi > out.txt 2> err.txt
  [ $? = 1 ] || fail "an unknown form did not give status 1"
  grep -qF "glimbor: --record: cannot record a.avi: the name must end in one of .mkv, .mp4, .webm, .flac, .opus, .m4a, .gif, .apng" \
    err.txt || fail "message: $(cat err.txt)"
  [ -s out.txt ] && fail "the show ran: $(cat out.txt)"
  mkdir d.mkv
  "$glimbor" --headless --record d.mkv > /dev/null 2> err.txt && fail "a folder as the target"
  grep -qF "glimbor: --record: cannot write d.mkv: not a regular file" err.txt ||
    fail "message: $(cat err.txt)"
  # A file size limit fails writes as a full disk does (the limit's signal is ignored). The run
  # stops at the first failed write instead of running the whole show on.
  (trap '' XFSZ; ulimit -f 64; exec "$glimbor" --headless --record full.mkv) > out.txt 2> err.txt
  [ $? = 1 ] || fail "a full disk did not give status 1"
  grep -qF "glimbor: --record: cannot write full.mkv: File too large; the partial file is removed" \
    err.txt || fail "message: $(cat err.txt)"
  shown=$(sed -n 's/^frames \([0-9]*\),.*/\1/p' out.txt)
  [ -n "$shown" ] && [ "$shown" -lt 1000 ] || fail "the show ran on to frame $shown after the failure"
  [ "$(ls -A)" = "$(printf 'd.mkv\nerr.txt\nout.txt')" ] || fail "left behind: $(ls -A)"
  # A range with no frame in it would make a file players cannot open.
  for form in mkv mp4 webm gif; do
    "$glimbor" --headless --until 0 --no-prompt --record empty.$form > /dev/null 2> err.txt
    [ $? = 1 ] || fail "an empty .$form recording did not give status 1"
    grep -qF "glimbor: --record: cannot record empty.$form: no frame to record" err.txt ||
      fail "message: $(cat err.txt)"
    [ -e empty.$form ] && fail "empty.$form left behind"
  done
  "$glimbor" --headless --max-seconds 1 --record-look vga --record vga.gif > out.txt 2> err.txt
  [ $? = 1 ] || fail "a GIF in the vga look did not give status 1"
  grep -qF "glimbor: --record: cannot record vga.gif in the vga look: its pictures have far more colours than the 256 of a GIF frame" \
    err.txt || fail "message: $(cat err.txt)"
  [ -s out.txt ] && fail "the show ran: $(cat out.txt)"
  [ -e vga.gif ] && fail "vga.gif left behind"
  ;;
clip)
  # FORM SCALE START UNTIL UNITS-A-SECOND SHORTEST-DELAY COLOURS: for an APNG its PNG colour
  # type (3: paletted, 2: RGB), for a GIF how many frames have a palette of their own (FFmpeg
  # gives the first one the global palette again as its own; "many": more than half).
  # The cube's end darkens the palette every other frame; the credits keep theirs.
  for case in "gif 5x6 64.5 66.5 100 2 many" "gif 1 100 101 100 2 1" \
    "apng 1 64.5 66.5 1000 11 2" "apng 2x3 100 101 1000 11 3"; do
    set -- $case
    form=$1 scale=$2 units=$5 shortest=$6 colours=$7
    rm -rf f
    "$glimbor" --headless --start $3 --until $4 --record-scale $scale --record c.$form --frames f \
      > /dev/null 2> err.txt || fail "$case: status $?: $(cat err.txt)"
    if [ $form = apng ]; then
      [ "$(od -An -tu1 -j25 -N1 c.$form | tr -d ' ')" = "$colours" ] ||
        fail "$case: PNG colour type $(od -An -tu1 -j25 -N1 c.$form)"
    else
      # shellcheck disable=SC2046
      set -- $(python3 "$here/gif_blocks.py" c.gif)
      [ "$2" = 1 ] && [ "$8" = 0 ] || fail "$case: no global palette or no endless loop: $*"
      [ "$colours" = many ] && [ $(($6 * 2)) -gt "$4" ] || [ "$6" = "$colours" ] ||
        fail "$case: $6 of $4 frames with a palette of their own"
    fi
    first=$(ls f | head -n 1 | tr -dc 0-9)
    ffmpeg -v error -start_number $((10#$first)) -i f/frame_%06d.png \
      -vf "format=rgb24,scale=iw*${scale%x*}:ih*${scale#*x}:flags=neighbor" -f framemd5 - |
      awk -F', *' '!/^#/ { print $6 }' > show.md5
    # Runs of one picture start at their refresh's time rounded to the unit; a run is left out
    # when the next would follow it too soon (at the start, the next takes the start's place);
    # the last frame lasts to the clip's end.
    awk -v u=$units -v m=$shortest -v d=$dots -v c=$clock '
      function at(k) { return int((2 * k * d * u + c) / (2 * c)) }
      function keep(t, s) { n++; T[n] = t; S[n] = s }
      NR > 1 && $1 == last { next }
      { last = $1; t = at(NR - 1)
        if (!pending) { pending = 1; ps = t; pm = $1 }
        else if (t - ps >= m) { keep(ps, pm); ps = t; pm = $1 }
        else if (n) { ps = t; pm = $1 }
        else pm = $1 }
      END { e = at(NR)
        if (e - ps >= m || !n) { keep(ps, pm); T[n + 1] = e > ps + m ? e : ps + m }
        else T[n + 1] = e
        for (i = 1; i <= n; ++i) print T[i], T[i + 1] - T[i], S[i] }' show.md5 > want.txt
    # ffprobe gives GIF times in centiseconds, APNG times in 1/100000 s.
    [ $form = gif ] && per=1 || per=100
    ffmpeg -v error -i c.$form -fps_mode passthrough -pix_fmt rgb24 -f framemd5 - |
      awk -F', *' '!/^#/ { print $6 }' > clip.md5
    ffprobe -v error -show_entries packet=pts,duration -of csv=p=0 c.$form |
      awk -F, -v q=$per '{ print $1 / q, $2 / q }' | paste -d ' ' - clip.md5 > got.txt
    [ "$(wc -l < want.txt)" -gt 20 ] || fail "$case: only $(wc -l < want.txt) frames"
    diff want.txt got.txt > diff.txt || fail "$case: frames (time delay picture) differ: $(head diff.txt)"
    awk -v m=$shortest '$2 < m { exit 1 }' got.txt || fail "$case: a delay under $shortest"
  done
  ;;
range)
  "$glimbor" --headless --start 100 --until 105 --record r.mkv --frames f --wav r.wav \
    > /dev/null 2> err.txt || fail "status $?: $(cat err.txt)"
  first=$(((100 * clock + dots - 1) / dots))  # the first frame at or after 100 s
  pictures=$(ls f | wc -l)
  [ "$(ls f | head -n 1)" = "frame_$(printf %06d $first).png" ] || fail "first: $(ls f | head -n 1)"
  [ "$pictures" -ge 350 ] && [ "$pictures" -le 351 ] || fail "$pictures frames in 5 s"
  count=$(ffprobe -v error -select_streams v -show_entries packet=pts -of csv=p=0 r.mkv | wc -l)
  [ "$count" = "$pictures" ] || fail "$count frames recorded, $pictures presented"
  video_frame r.mkv 0 v.rgb
  picture "f/frame_$(printf %06d $first).png" p.rgb "scale=iw*5:ih*6:flags=neighbor"
  cmp -s v.rgb p.rgb || fail "the first frame is not frame $first"
  video_audio r.mkv r.raw
  samples=$(($(stat -c %s r.raw) / 4))
  [ "$samples" = $((count * dots * rate / clock)) ] || fail "$samples audio frames for $count"
  # Starting in the middle of the music, both captures rise from silence over 10 ms (441
  # frames: frame i at most i / 441 of full scale), and are loud after it.
  tail -c +45 r.wav > w.raw
  for capture in r.raw w.raw; do
    od -An -v -td2 -w4 "$capture" | head -n 882 | awk -v n=$((rate / 100)) -v f=$capture '
      { a = $1 < 0 ? -$1 : $1; b = $2 < 0 ? -$2 : $2; m = a > b ? a : b
        if (NR <= n && m > 32768 * (NR - 1) / n + 1) { print f ": frame " NR - 1 " at " m; bad = 1 }
        if (NR > n && m > loud) loud = m }
      END { if (loud < 1000) { print f ": silent after the rise"; bad = 1 } exit bad }' ||
      fail "the range does not fade in"
  done
  # The WAV holds the sound under the recorded frames: the recording's sound sample for sample
  # up to the fade out, whose last sample the two time lines may round apart by one.
  cmp -s -n $((samples * 4 - rate * 4 / 50)) r.raw w.raw || fail "the range's WAV is not its recording's sound"
  ;;
audio)
  # The sound alone by extension, timed as in a recording: FLAC is the WAV sample for sample
  # (as long as the frames' time), Opus and AAC line up with it to the sample.
  "$glimbor" --headless --max-seconds 3 --no-prompt --record a.flac --wav a.wav --json s.json \
    > /dev/null 2> err.txt || fail "flac: status $?: $(cat err.txt)"
  for form in opus m4a; do
    "$glimbor" --headless --max-seconds 3 --no-prompt --record a.$form > /dev/null 2> err.txt ||
      fail "$form: status $?: $(cat err.txt)"
  done
  frames=$(summary_frames s.json)
  for want in "flac flac 44100" "opus opus 48000" "m4a aac 44100"; do
    set -- $want
    ffprobe -v error -show_entries stream=codec_type -of csv=p=0 a.$1 | grep -q video &&
      fail "$1 holds a picture"
    [ "$(probe a.$1 a codec_name sample_rate)" = "$2 $3" ] || fail "$1: $(probe a.$1 a codec_name sample_rate)"
  done
  video_audio a.flac flac.raw
  tail -c +45 a.wav > wav.raw
  [ $(($(stat -c %s flac.raw) / 4)) = $((frames * dots * rate / clock)) ] ||
    fail "$(($(stat -c %s flac.raw) / 4)) samples in $frames frames"
  # Both fade out over their own last 10 ms.
  cmp -s -n $(($(stat -c %s flac.raw) - rate * 4 / 100)) flac.raw wav.raw || fail "the FLAC is not the WAV"
  for form in opus m4a; do
    ffmpeg -v error -i a.$form -f s16le -ac 1 -ar $rate -y lossy.raw
    lag=$(cat <(ffmpeg -v error -i a.wav -f s16le -ac 1 - | od -An -v -td2 -w2) - \
      <<< "$(od -An -v -td2 -w2 lossy.raw | sed 's/^ */L/')" | awk '
        /^L/ { b[++m] = substr($1, 2) + 0; next } { a[++n] = $1 }
        END { for (k = -40; k <= 40; ++k) { s = 0
                for (i = 40000; i < 60000; i += 2) s += a[i] * b[i + k]
                if (k == -40 || s > best) { best = s; lag = k } }
              print lag }')
    [ "$lag" = 0 ] || fail "$form: the sound is $lag samples off the WAV"
  done
  ;;
still)
  # A still is the recording's picture of that frame: the --frames picture scaled.
  "$glimbor" --headless --still cube c.png > out.txt 2> err.txt || fail "status $?: $(cat err.txt)"
  grep -q "^frames 1650," out.txt || fail "the run went on after the still: $(tail -n 1 out.txt)"
  "$glimbor" --headless --still 10 t.png --record-scale 1 > /dev/null 2> err.txt ||
    fail "status $?: $(cat err.txt)"
  "$glimbor" --headless --start cube --until 24 --frames f > /dev/null 2> err.txt ||
    fail "status $?: $(cat err.txt)"
  first=$(ls f | head -n 1)  # the cube's first frame
  "$glimbor" --headless --start 10 --until 10.1 --frames f > /dev/null 2> err.txt ||
    fail "status $?: $(cat err.txt)"
  at_ten=$(printf 'frame_%06d.png' $(((10 * clock + dots - 1) / dots)))
  for pair in "c.png $first scale=iw*5:ih*6:flags=neighbor" "t.png $at_ten"; do
    set -- $pair
    picture "$1" s.rgb
    picture "f/$2" p.rgb ${3:-}
    cmp -s s.rgb p.rgb || fail "$1 is not $2 scaled"
  done
  [ "$(probe c.png v width height)" = "1600 1200" ] || fail "still: $(probe c.png v width height)"
  "$glimbor" --headless --still 300 late.png > /dev/null 2> err.txt
  [ $? = 1 ] || fail "a still after the show's end did not give status 1"
  grep -qF "glimbor: --still: the show ended before its point" err.txt || fail "$(cat err.txt)"
  [ -e late.png ] && fail "late.png left behind"
  ;;
pipe)
  # Matroska on standard output, read by ffprobe to its end; the summary goes to standard error.
  "$glimbor" --headless --max-seconds 2 --no-prompt --record - --record-scale 1 --json s.json \
    2> err.txt | ffprobe -v error -count_frames -show_entries stream=codec_name,nb_read_frames \
    -of csv=p=0 - > probe.txt
  [ "${PIPESTATUS[0]}" = 0 ] || fail "status ${PIPESTATUS[0]}: $(cat err.txt)"
  frames=$(summary_frames s.json)
  [ "$(sed -n 1p probe.txt)" = "ffv1,$frames" ] && grep -q "^flac,[1-9]" probe.txt ||
    fail "piped: $(cat probe.txt) for $frames frames"
  grep -q "^frames $frames," err.txt || fail "no summary on standard error: $(cat err.txt)"
  "$glimbor" --headless --record - --hashes - > /dev/null 2> err.txt
  [ $? = 2 ] || fail "two outputs on standard output were accepted"
  ;;
*)
  fail "unknown mode $mode"
  ;;
esac
echo "ok: $mode"
