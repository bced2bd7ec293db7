// Measures how far the notes of a module's pitched instruments lie from equal temperament at
// A = 440 Hz, in the show's own player (libxmp in the kit's ProTracker mode). Each note an
// instrument plays in the song is played alone, long enough to resolve its partials, and its
// strongest partial is found in the spectrum; the distance to the nearest semitone is printed
// in cents. Exits 1 when a note lies further than the limit.
//   note_tuning MODULE.mod LIMIT_CENTS INSTRUMENT...   (instruments numbered from 1)
#include <xmp.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;
constexpr std::size_t kFftSize = 1 << 19;  // zero padding: bins of 0.084 Hz
constexpr double kSkipSeconds = 0.02;      // the onset
constexpr double kLowestHz = 40;
constexpr double kHighestHz = 2500;
constexpr int kMaxVolume = 64;

void fft(std::vector<std::complex<double>>& a) {
  const std::size_t n = a.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; (j & bit) != 0; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> w = std::polar(1.0, -2 * kPi / static_cast<double>(len));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> wk = 1;
      for (std::size_t k = 0; k < len / 2; ++k) {
        const auto u = a[i + k];
        const auto v = a[i + k + len / 2] * wk;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        wk *= w;
      }
    }
  }
}

// The frequency of the strongest partial: the peak bin of the Hann-windowed, zero-padded
// spectrum, refined by a parabola through the log magnitudes around it.
double strongest_partial(const std::vector<double>& x) {
  std::vector<std::complex<double>> a(kFftSize);
  for (std::size_t i = 0; i < x.size(); ++i) {
    a[i] = x[i] * (0.5 - 0.5 * std::cos(2 * kPi * static_cast<double>(i) /
                                        static_cast<double>(x.size() - 1)));
  }
  fft(a);
  const double bin_hz = static_cast<double>(kRate) / kFftSize;
  const auto lo = static_cast<std::size_t>(kLowestHz / bin_hz);
  const auto hi = static_cast<std::size_t>(kHighestHz / bin_hz);
  std::size_t peak = lo;
  for (std::size_t k = lo; k <= hi; ++k) {
    if (std::abs(a[k]) > std::abs(a[peak])) peak = k;
  }
  const double l = std::log(std::abs(a[peak - 1]));
  const double c = std::log(std::abs(a[peak]));
  const double r = std::log(std::abs(a[peak + 1]));
  return (static_cast<double>(peak) + 0.5 * (l - r) / (l - 2 * c + r)) * bin_hz;
}

// The note alone: the song's channels muted, the instrument on a channel of its own.
std::vector<double> play_note(const std::vector<char>& module, int instrument, int note,
                              double seconds) {
  xmp_context ctx = xmp_create_context();
  std::vector<double> out;
  if (xmp_start_smix(ctx, 1, 0) != 0 ||
      xmp_load_module_from_memory(ctx, module.data(), static_cast<long>(module.size())) != 0 ||
      xmp_start_player(ctx, kRate, XMP_FORMAT_MONO) != 0) {
    std::fprintf(stderr, "note_tuning: libxmp refuses the module\n");
    std::exit(2);
  }
  xmp_set_player(ctx, XMP_PLAYER_MODE, XMP_MODE_PROTRACKER);
  xmp_module_info info;
  xmp_get_module_info(ctx, &info);
  for (int c = 0; c < info.mod->chn; ++c) xmp_channel_mute(ctx, c, 1);
  xmp_smix_play_instrument(ctx, instrument - 1, note, kMaxVolume, 0);
  const auto wanted = static_cast<std::size_t>(seconds * kRate);
  while (out.size() < wanted && xmp_play_frame(ctx) == 0) {
    xmp_frame_info fi;
    xmp_get_frame_info(ctx, &fi);
    const auto* s = static_cast<const std::int16_t*>(fi.buffer);
    for (int i = 0; i < fi.buffer_size / 2; ++i) out.push_back(s[i]);
  }
  xmp_end_player(ctx);
  xmp_release_module(ctx);
  xmp_end_smix(ctx);
  xmp_free_context(ctx);
  out.resize(std::min(out.size(), wanted));
  return out;
}

// The notes (libxmp's numbering, from 0) that the instrument starts anywhere in the song.
std::set<int> notes_of(const std::vector<char>& module, int instrument) {
  xmp_context ctx = xmp_create_context();
  std::set<int> notes;
  if (xmp_load_module_from_memory(ctx, module.data(), static_cast<long>(module.size())) == 0) {
    xmp_module_info info;
    xmp_get_module_info(ctx, &info);
    const xmp_module* m = info.mod;
    for (int t = 0; t < m->trk; ++t) {
      for (int r = 0; r < m->xxt[t]->rows; ++r) {
        const xmp_event& e = m->xxt[t]->event[r];
        if (e.ins == instrument && e.note > 0 && e.note <= XMP_MAX_KEYS) notes.insert(e.note - 1);
      }
    }
    xmp_release_module(ctx);
  }
  xmp_free_context(ctx);
  return notes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: note_tuning MODULE.mod LIMIT_CENTS INSTRUMENT...\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<char> module{std::istreambuf_iterator<char>(in), {}};
  const double limit = std::atof(argv[2]);
  bool in_tune = true;
  for (int a = 3; a < argc; ++a) {
    const int instrument = std::atoi(argv[a]);
    const std::set<int> notes = notes_of(module, instrument);
    if (notes.empty()) {
      std::printf("instrument %d plays no note\n", instrument);
      in_tune = false;
    }
    double lowest = 1e9, highest = -1e9;
    std::string list;
    for (const int note : notes) {
      // A second of a looped sample resolves partials a few cents apart; a one-shot is
      // measured while it sounds.
      std::vector<double> x = play_note(module, instrument, note, 1.0);
      const auto skip = static_cast<std::size_t>(kSkipSeconds * kRate);
      x.erase(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(std::min(skip, x.size())));
      while (!x.empty() && std::abs(x.back()) < 1) x.pop_back();
      const double hz = strongest_partial(x);
      const double cents = 1200 * std::log2(hz / 440.0);
      const double off = cents - 100 * std::round(cents / 100);
      lowest = std::min(lowest, off);
      highest = std::max(highest, off);
      char item[48];
      std::snprintf(item, sizeof item, " %d:%+.1f", note, off);
      list += item;
      if (std::abs(off) > limit) in_tune = false;
    }
    std::printf("instrument %d: %zu notes, %+.1f ... %+.1f cents from A440 (note:cents%s)\n",
                instrument, notes.size(), lowest, highest, list.c_str());
  }
  if (!in_tune) std::printf("FAIL: notes further than %g cents from A440\n", limit);
  return in_tune ? 0 : 1;
}
