#!/usr/bin/env python3
"""Picture against sound in a capture of the window (see av_sync.sh).

The reference is a headless run of the same stretch: its WAV and its video (one picture per
presented frame, stamped with its field's time). Marked events are the reference's large
picture changes (flashes, cuts, words coming and going: the share of bright pixels or the mean
brightness jumping from one frame to the next). For each, the note is the onset in the
reference's sound nearest to the picture; the capture's sound is matched against the reference
sample for sample, which places the note on the capture's clock, and the picture change is the
first grabbed picture past half of the way from the reference's level before to its level
after. Prints each event's picture time minus note time (headless beside it), whether every
one-frame flash of the reference reached the grab, how the changes stand against the headless
run's and their drift, and a summary.

With --rig, the capture starts and ends with the rig's reference source (av_sync_probe): fills
of the screen and clicks, each logged with the moment the X server holds it or the sink plays
it. How far the grab and the recording's stamps stand from those moments is the rig's own delay;
picture minus note is counted from the moments themselves (the grabbed figure beside it).
"""
import argparse
import json
import subprocess
import sys
import wave

import numpy as np

RATE = 44100
REFRESH = 1 / 70.086
# A picture change counts as an event when the mean brightness (0-255) or the share of bright
# pixels moves this much from one frame to the next.
BRIGHTNESS_STEP = 40.0
BRIGHT_SHARE_STEP = 0.02
BRIGHT_LEVEL = 200
# The shortest stretch of sound over which the sink's rate is told.
CLOCK_SPAN = 20 * RATE
# A volume change moves a tick's loudness: a stretch of at most this many samples, its
# waveform the reference's (correlation), set apart from the next by more than the gap.
LOUDNESS_STRETCH = RATE // 20
LOUDNESS_GAP = RATE // 200
SAME_SHAPE = 0.9
EVENT_GAP = 0.5  # seconds: the first change of a burst is the event
FIRST_EVENT = 1.0  # seconds: the show's first picture is no event
SEARCH_BEFORE = 0.15  # seconds around the expected picture change in the capture
SEARCH_AFTER = 0.25
# How far an onset found may fall after the note's first sample (the instrument's attack).
ONSET_STEP = 0.003
# The reference source's clicks start at this level; a click or a fill is looked for within
# RIG_REACH of its logged moment.
RIG_CLICK_LEVEL = 10000
RIG_REACH = 0.03


def run(cmd):
    return subprocess.run(cmd, check=True, capture_output=True).stdout


def read_wav(path):
    with wave.open(path, "rb") as w:
        assert w.getframerate() == RATE and w.getnchannels() == 2 and w.getsampwidth() == 2
        data = w.readframes(w.getnframes())
    return np.frombuffer(data, dtype="<i2").reshape(-1, 2)


def video_frames(path, size, keep=True):
    """Each picture's time and, with keep, the pictures (grey, size), else their mean brightness
    and share of bright pixels: a grab of the whole show is too large to hold at once."""
    width, height = (int(v) for v in size.split("x"))
    times = run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                 "frame=best_effort_timestamp_time", "-of", "csv=p=0", path]).split()
    times = np.array([float(t) for t in times if t.strip() not in (b"", b"N/A")])
    decode = subprocess.Popen(["ffmpeg", "-nostdin", "-loglevel", "error", "-copyts", "-i", path,
                               "-map", "0:v", "-vf", f"scale={width}:{height}:flags=area,format=gray",
                               "-f", "rawvideo", "-vsync", "passthrough", "-"],
                              stdout=subprocess.PIPE)
    pictures, chunk = [], width * height * 1024
    while block := decode.stdout.read(chunk):
        frames = np.frombuffer(block, dtype=np.uint8).reshape(-1, height * width)
        pictures.append(frames if keep else np.stack(stats(frames), axis=1))
    if decode.wait() != 0:
        raise subprocess.CalledProcessError(decode.returncode, "ffmpeg")
    pictures = np.concatenate(pictures)
    n = min(len(times), len(pictures))
    return (times[:n], pictures[:n]) if keep else (times[:n], pictures[:n, 0], pictures[:n, 1])


def capture_audio(path):
    """The recorded sound and its clock: each packet's first sample and its stamp."""
    raw = run(["ffmpeg", "-nostdin", "-loglevel", "error", "-i", path, "-map", "0:a", "-f",
               "s16le", "-acodec", "pcm_s16le", "-"])
    audio = np.frombuffer(raw, dtype="<i2").reshape(-1, 2)
    packets = json.loads(run(["ffprobe", "-v", "error", "-select_streams", "a:0",
                              "-show_entries", "packet=pts_time,size", "-of", "json", path]))
    pts, first = [], []
    count = 0
    for p in packets["packets"]:
        pts.append(float(p["pts_time"]))
        first.append(count)
        count += int(p["size"]) // 4
    return audio, SoundClock(np.array(first), np.array(pts))


class SoundClock:
    """When each recorded sample is heard. FFmpeg's pulse input stamps a packet with the time its
    first sample plays on the sink (the time it is read, moved by the stream's latency, which for
    a monitor is the sink's queue ahead of its playback, then smoothed). The sink's clock runs
    apart from the sample count (the null sink keeps time in whole microseconds per block, some
    100 ppm), and the first second or two of a monitor is the idle sink's prerendered silence: a
    single straight line through a whole recording puts notes off by several milliseconds, so a
    note takes the median stamp of the packets within a second of it."""

    REACH = RATE

    def __init__(self, first, pts):
        self.first, self.start = first, pts - first / RATE

    def at(self, sample):
        lo, hi = np.searchsorted(self.first, [sample - self.REACH, sample + self.REACH])
        return float(np.median(self.start[lo:max(hi, lo + 1)])) + sample / RATE

    def drift(self, a, b):
        """How far the clock moves against the sample count from sample a to sample b, in s."""
        return self.at(b) - self.at(a) - (b - a) / RATE


def rig_session(path, cap_audio, clock, cap_times, cap_mean):
    """One playing of the rig's reference source: how far the grab's time of each fill stands
    from when the X server holds it and the recording's stamp of each click from when the sink
    plays it (s), the number of fills and clicks logged, and the sample after its last click."""
    fills, clicks = [], []
    for line in open(path):
        words = line.split()
        if words and words[0] == "picture":
            fills.append(((float(words[1]) + float(words[2])) / 2, words[3] == "white"))
        elif words and words[0] == "click":
            clicks.append(float(words[1]))
    mono = cap_audio[:, 0]
    onsets = np.nonzero((mono[1:] >= RIG_CLICK_LEVEL) & (mono[:-1] < RIG_CLICK_LEVEL))[0] + 1
    rough = np.interp(onsets, clock.first, clock.start + clock.first / RATE)
    onsets = onsets[(rough > min(clicks, default=0) - 1) & (rough < max(clicks, default=0) + 1)]
    heard = np.array([clock.at(int(o)) for o in onsets])
    sound = []
    for t in clicks:
        if len(heard) and np.abs(heard - t).min() <= RIG_REACH:
            sound.append(heard[np.argmin(np.abs(heard - t))] - t)
    picture = []
    lit = cap_mean > 128
    for t, white in fills:
        near = np.nonzero((cap_times >= t - RIG_REACH) & (cap_times <= t + RIG_REACH))[0]
        came = [j for j in near if j > 0 and lit[j] == white and lit[j - 1] != white]
        if came:
            picture.append((cap_times[came[0]] + cap_times[came[0] - 1]) / 2 - t)
    after = int(onsets.max()) + RATE // 10 if len(onsets) else 0
    return picture, len(fills), sound, len(clicks), after


def rig_delays(paths, cap_audio, clock, cap_times, cap_mean):
    """The rig's own delays from its reference source, played before the show and after it:
    the grab's time of a picture minus when the X server holds it and the recording's stamp of
    a sample minus when the sink plays it (the medians over the fills and clicks of each playing
    found whole, at least half of them; None unless the first is), and the sample after the
    first playing's last click. A playing after the show may be cut short: on a busy machine
    the grab ends before it has taken all it was given. Prints a line for each playing."""
    pictures, sounds, first_found, after = [], [], False, None
    for n, path in enumerate(paths):
        picture, fills, sound, clicks, end = rig_session(path, cap_audio, clock, cap_times,
                                                         cap_mean)
        after = end if after is None else after
        found = 2 * len(picture) >= max(fills, 1) and 2 * len(sound) >= max(clicks, 1)
        first_found = first_found or (n == 0 and found)
        if found:
            pictures += picture
            sounds += sound
        when = "before the show" if n == 0 else "after it"
        grab = f"{np.median(picture) * 1e3:+.1f} ms" if picture else "-"
        stamp = f"{np.median(sound) * 1e3:+.1f} ms" if sound else "-"
        print(f"rig, {when}: the grab places a picture {grab} from when the X server holds it "
              f"({len(picture)} of {fills} fills), the recording stamps a sample {stamp} from "
              f"when the sink plays it ({len(sound)} of {clicks} clicks)"
              f"{'' if found else ': not whole, left out'}")
    if not first_found:
        print("rig: not measured (its reference source is not in the grab or the recording)")
        return None, None, after or 0
    picture_delay, sound_delay = float(np.median(pictures)), float(np.median(sounds))
    print(f"rig: picture - note below is counted from the moments the servers tell: the grab's "
          f"{picture_delay * 1e3:+.1f} ms and the recording's {sound_delay * 1e3:+.1f} ms taken off")
    return picture_delay, sound_delay, after


def stats(frames):
    mean = frames.mean(axis=1)
    bright = (frames >= BRIGHT_LEVEL).mean(axis=1)
    return mean, bright


def onset_near(mono, t):
    """Among half-millisecond steps within 60 ms of t, where the next 10 ms are loudest
    against the 30 ms before."""
    step, after, before = RATE // 2000, RATE // 100, RATE * 3 // 100
    energy = np.concatenate([[0.0], np.cumsum(mono.astype(np.float64) ** 2)])

    def e(a, b):
        a, b = max(a, 0), min(b, len(mono))
        return energy[b] - energy[a] if b > a else 0.0

    centre = int(t * RATE)
    best, best_ratio = centre, -1.0
    for at in range(centre - RATE * 6 // 100, centre + RATE * 6 // 100 + 1, step):
        ratio = (e(at, at + after) / after) / (e(at - before, at) / before + 1.0)
        if ratio > best_ratio:
            best, best_ratio = at, ratio
    return best / RATE


def find_offset(ref_mono, cap_mono, sample, guess, reach=RATE):
    """The d with capture[sample + d] ~ reference[sample], within reach of guess (the music
    repeats itself: a search over all of it would find other passages)."""
    half = RATE // 10
    piece = ref_mono[max(sample - half, 0):sample + half]
    lo = max(sample + guess - reach, 0)
    hi = min(sample + guess + reach + len(piece), len(cap_mono))
    area = cap_mono[lo:hi]
    if len(area) < len(piece) or not piece.any():
        return None
    n = 1 << int(np.ceil(np.log2(len(area) + len(piece))))
    corr = np.fft.irfft(np.fft.rfft(area, n) * np.conj(np.fft.rfft(piece, n)), n)
    at = int(np.argmax(corr[:len(area) - len(piece) + 1]))
    return lo + at - max(sample - half, 0)


def loudness_only(ref, cap, unequal, until):
    """Of the stretches where ref and cap differ (samples unequal, before until): how many
    differ in loudness alone (short, the same waveform), and where the first other one starts
    (None: none does)."""
    unequal = unequal[unequal < until]
    if not len(unequal):
        return 0, None
    stretches = np.split(unequal, np.nonzero(np.diff(unequal) > LOUDNESS_GAP)[0] + 1)
    for n, stretch in enumerate(stretches):
        a = ref[stretch[0]:stretch[-1] + 1].astype(np.float64).ravel()
        b = cap[stretch[0]:stretch[-1] + 1].astype(np.float64).ravel()
        same_shape = a.std() > 0 and b.std() > 0 and np.corrcoef(a, b)[0, 1] >= SAME_SHAPE
        if len(stretch) > LOUDNESS_STRETCH or not same_shape:
            return n, int(stretch[0])
    return len(stretches), None


def one_frame_flashes(times, mean, bright):
    """The frames far brighter or darker than both neighbours, which are alike."""
    found = []
    for i in range(1, len(times) - 1):
        for level, step in ((mean, BRIGHTNESS_STEP), (bright, BRIGHT_SHARE_STEP)):
            up, down = level[i] - level[i - 1], level[i] - level[i + 1]
            if times[i] >= FIRST_EVENT and abs(up) >= step and abs(down) >= step and up * down > 0:
                found.append(i)
                break
    return found


def against_headless(times, offsets, headless):
    """Each event's picture - note against the headless run's, whole refreshes apart, in ms: a
    scene's frames may fall on the other refreshes in a window run, and the window reads the
    music half a frame on, both of which move a change by whole refreshes. Then the slope of that
    against show time in ms per 100 s (None when the events span less than a minute): a clock
    running away moves it, until it has run half a refresh and folds back, where exact pacing's
    changes, which keep within a millisecond or so of the headless run's, would show it."""
    refresh = REFRESH * 1e3
    apart = (np.asarray(offsets) - np.asarray(headless)) * 1e3
    folded = (apart + refresh / 2) % refresh - refresh / 2
    slope = None
    if len(times) >= 3 and max(times) - min(times) >= 60:
        slope = float(np.polyfit(times, folded, 1)[0]) * 100
    return folded, slope


def frame_refreshes(frames, i):
    """1 or 2: whether the scene around frame i draws at every refresh or every second one."""
    lo, hi = max(i - 30, 1), min(i + 30, len(frames))
    same = np.mean([np.array_equal(frames[j], frames[j - 1]) for j in range(lo, hi)])
    return 2 if same >= 0.4 else 1


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--reference", required=True)
    parser.add_argument("--reference-video", required=True)
    parser.add_argument("--capture", required=True)
    parser.add_argument("--size", default="160x120")
    parser.add_argument("--rig", action="append", default=[],
                        help="the log of a playing of the rig's reference source (first the one "
                             "before the show, then any after it)")
    args = parser.parse_args()

    ref = read_wav(args.reference)
    ref_mono = ref.astype(np.float64).sum(axis=1)
    ref_times, ref_frames = video_frames(args.reference_video, args.size)
    ref_mean, ref_bright = stats(ref_frames)
    cap_audio, clock = capture_audio(args.capture)
    cap_mono = cap_audio.astype(np.float64).sum(axis=1)
    cap_times, cap_mean, cap_bright = video_frames(args.capture, args.size, keep=False)
    # Half the grab's period: how far a picture change may be placed from when it came.
    grab_half = float(np.median(np.diff(cap_times))) / 2
    # The rig's delays, taken from the grabbed figures (none known without its source).
    rig_picture, rig_sound, music_from = 0.0, 0.0, 0
    if args.rig:
        rig_picture, rig_sound, music_from = rig_delays(args.rig, cap_audio, clock, cap_times,
                                                        cap_mean)
        if rig_picture is None or rig_sound is None:
            return 1

    # Where the capture holds the reference: from the music's first sample, then unbroken.
    ref_first = int(np.argmax(ref.any(axis=1)))
    cap_first = music_from + int(np.argmax(cap_audio[music_from:].any(axis=1)))
    if not cap_audio[music_from:].any():
        print("sound: nothing recorded")
        return 1
    d = find_offset(ref_mono, cap_mono, ref_first + RATE // 2, cap_first - ref_first)
    audio_offset = d
    lo = max(0, -d)
    length = min(len(ref), len(cap_audio) - d) - lo
    equal = (ref[lo:lo + length] == cap_audio[lo + d:lo + d + length]).all(axis=1)
    first = max(ref_first - lo, 0)
    begin = first + int(np.argmax(equal[first:]))
    unequal = np.nonzero(~equal[begin:])[0]
    end = begin + (unequal[0] if len(unequal) else length - begin)
    print(f"sound: the recording equals the WAV sample for sample from show time "
          f"{(lo + begin) / RATE:.3f} s to {(lo + end) / RATE:.3f} s of {len(ref) / RATE:.3f} s"
          f"{'' if lo + begin <= ref_first else ' (the music before it is missing)'}")
    a, b = lo + begin + d + RATE, lo + end + d - RATE
    if b - a >= CLOCK_SPAN:
        fast = -clock.drift(a, b) / ((b - a) / RATE) * 1e6
        print(f"sound: the sink plays {fast:+.0f} ppm faster than the clock that stamps it")
    # Past that, only a volume change may differ: the window applies it to the next tick it
    # mixes, the headless run to the tick at the moment it is made (the ending's fade).
    louder, broken = loudness_only(ref[lo:lo + length], cap_audio[lo + d:lo + d + length],
                                   begin + unequal, min(length, len(ref) - lo - RATE // 2))
    if louder:
        print(f"sound: after it, {louder} stretches of a tick differ in loudness alone "
              f"(a volume change on a neighbouring tick)")
    if broken is not None:
        print(f"sound: the recording departs from the WAV at show time {(lo + broken) / RATE:.3f} s")
    whole = lo + begin <= ref_first and broken is None

    events = []
    for i in range(1, len(ref_frames)):
        if ref_times[i] < FIRST_EVENT:
            continue
        step_mean = ref_mean[i] - ref_mean[i - 1]
        step_bright = ref_bright[i] - ref_bright[i - 1]
        if abs(step_bright) >= BRIGHT_SHARE_STEP or abs(step_mean) >= BRIGHTNESS_STEP:
            if events and ref_times[i] - ref_times[events[-1]] < EVENT_GAP:
                continue
            events.append(i)
    print(f"reference: {len(events)} picture changes")

    offsets, headless, times, nearest, within, halfway, missed, unheard, guess = \
        [], [], [], [], 0, 0, 0, 0, d
    print("  show time   picture - note   as grabbed   headless   frame")
    for i in events:
        picture = ref_times[i]
        note = onset_near(ref_mono, picture)
        frame = frame_refreshes(ref_frames, i) * REFRESH
        # Headless, a change a note marks comes in the first frame seen from the note on, so
        # within a frame after it. One further away, or before it, is not one a note marks (a
        # fade's step, a scene's own timing, as the haired font's cut after its still heading).
        marked = -ONSET_STEP <= picture - note <= frame
        tail = "" if marked else "   (no note marks it: not counted)"
        sample = int(round(note * RATE))
        d = find_offset(ref_mono, cap_mono, sample, guess)
        if d is not None and 0 <= sample + d < len(cap_audio) and not np.array_equal(
                ref[sample:sample + RATE // 20], cap_audio[sample + d:sample + d + RATE // 20]):
            d = find_offset(ref_mono, cap_mono, sample, guess, 3 * RATE)
        lo = max(sample - RATE // 10, 0)
        if d is None or not 0 <= lo + d or not np.array_equal(
                ref[lo:sample + RATE // 10], cap_audio[lo + d:sample + d + RATE // 10]):
            print(f"  {picture:8.3f} s   (its note is not in the recording)")
            unheard += 1
            continue
        guess = d
        note_at = clock.at(sample + d)
        use_bright = abs(ref_bright[i] - ref_bright[i - 1]) >= BRIGHT_SHARE_STEP
        level = cap_bright if use_bright else cap_mean
        before = (ref_bright if use_bright else ref_mean)[i - 1]
        after = (ref_bright if use_bright else ref_mean)[i]
        # Half of the way: a blend of two pictures of moving bright parts holds fewer bright
        # pixels than either, and can pass a quarter of the way to a change that is not there.
        threshold = before + (after - before) / 2
        expected = note_at + (picture - note)
        window = np.nonzero((cap_times >= expected - SEARCH_BEFORE) &
                            (cap_times <= expected + SEARCH_AFTER))[0]
        crossed = [j for j in window if (level[j] - threshold) * (after - before) > 0 and
                   j > 0 and (level[j - 1] - threshold) * (after - before) <= 0]
        if not crossed:
            print(f"  {picture:8.3f} s   (the picture change is not in the grab){tail}")
            missed += marked
            continue
        # The change came between the grab before and this one.
        j = crossed[0]
        shown = (cap_times[j] + cap_times[j - 1]) / 2
        grabbed = shown - note_at
        offset = grabbed - rig_picture + rig_sound
        print(f"  {picture:8.3f} s   {offset * 1e3:+7.1f} ms     {grabbed * 1e3:+7.1f} ms"
              f"   {(picture - note) * 1e3:+7.1f} ms   {frame * 1e3:4.1f} ms{tail}")
        if marked:
            within += abs(offset) <= frame
            halfway += abs(offset) <= frame / 2 + grab_half
            # A change can come only as a frame starts: at best, at the start nearest its note.
            lead = (picture - note) % frame
            nearest.append(min(lead, frame - lead))
            offsets.append(offset)
            headless.append(picture - note)
            times.append(picture)
    flashes, lost = one_frame_flashes(ref_times, ref_mean, ref_bright), []
    for i in flashes:
        expected = clock.at(int(round(ref_times[i] * RATE)) + audio_offset)
        use_bright = abs(ref_bright[i] - ref_bright[i - 1]) >= BRIGHT_SHARE_STEP
        level = cap_bright if use_bright else cap_mean
        before = (ref_bright if use_bright else ref_mean)[i - 1]
        peak = (ref_bright if use_bright else ref_mean)[i]
        window = (cap_times >= expected - SEARCH_BEFORE) & (cap_times <= expected + SEARCH_AFTER)
        # Seen when some grabbed picture gets half of the way from the level before to it.
        if not ((level[window] - (before + peak) / 2) * (peak - before) > 0).any():
            lost.append(ref_times[i])
    print(f"flashes: {len(flashes)} of one frame in the reference, {len(flashes) - len(lost)} "
          f"seen in the grab" + "".join(f", lost at {t:.3f} s" for t in lost))
    if offsets:
        ms = np.array(offsets) * 1e3
        apart, drift = against_headless(times, offsets, headless)
        print(f"timing: the changes come {np.median(apart):+.1f} ms (median; {apart.min():+.1f} "
              f"to {apart.max():+.1f}) from the headless run's, whole refreshes apart")
        if drift is not None:
            print(f"drift: that moves {drift:+.1f} ms per 100 s over show time {times[0]:.0f} to "
                  f"{times[-1]:.0f} s (a straight line through the events)")
        print(f"summary: {len(offsets)} events, picture - note min {ms.min():+.1f} / median "
              f"{np.median(ms):+.1f} / max {ms.max():+.1f} ms, median |.| "
              f"{np.median(np.abs(ms)):.1f} ms, {within} within their scene's frame, "
              f"{halfway} within half of it, {missed} not seen in the grab")
        print(f"frames: a change as near its note as the scene's frames allow (at the headless "
              f"run's phase) would give a median |.| of {np.median(nearest) * 1e3:.1f} ms")
    else:
        print(f"summary: no events measured, {missed} not seen in the grab")
    # What does not depend on timing: the sound is the WAV's, whole, and every note is in it.
    return 0 if whole and events and unheard == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
