// Recipe text: "instrument N \"name\"" ... "end" blocks of "key value" lines and "layer" lines.
#include <map>

#include "tools/modgen/recipe.h"
#include "tools/modgen/text_lines.h"

namespace glimbor::modgen {

namespace {

const std::map<std::string, Wave> kWaves = {{"sine", Wave::sine},   {"triangle", Wave::triangle},
                                            {"saw", Wave::saw},     {"square", Wave::square},
                                            {"pulse", Wave::pulse}, {"additive", Wave::additive},
                                            {"noise", Wave::noise}};

// FilterKind::none has no word here; it is what a recipe or layer keeps when its text names no
// filter.
const std::map<std::string, FilterKind> kFilters = {{"lowpass", FilterKind::lowpass},
                                                    {"highpass", FilterKind::highpass},
                                                    {"bandpass", FilterKind::bandpass}};

// Walks the words of one line, with the source position for errors.
struct Words {
  // The references point at the caller's token list and source name, so a Words must not outlive
  // the line it was made for.
  const std::vector<std::string>& w;
  std::size_t i;
  const std::string& source;
  int line;

  bool done() const { return i >= w.size(); }
  const std::string& peek() const { return w[i]; }
  std::string next() {
    // The message quotes the word before the gap, which needs i to be at least 1; the readers see
    // to that by starting after the line's first word.
    if (done()) fail_at(source, line, "missing value after '" + w[i - 1] + "'");
    return w[i++];
  }
  double number() { return parse_number(next(), source, line); }
  int integer() { return parse_integer(next(), source, line); }
  // Consumes the next word only when it matches, so an optional part can be tried without losing
  // the word.
  bool take(const char* word) {
    if (!done() && w[i] == word) {
      ++i;
      return true;
    }
    return false;
  }
  // "F [to F2 <time-word> T]"
  Sweep sweep(const char* time_word) {
    Sweep s;
    // A lone value fills both ends and leaves time at 0, which Sweep::at treats as constant.
    s.from = s.to = number();
    if (take("to")) {
      s.to = number();
      if (!take(time_word)) fail_at(source, line, std::string("expected '") + time_word + "'");
      s.time = number();
      if (s.time <= 0) fail_at(source, line, "sweep time must be positive");
    }
    return s;
  }
};

// Reads a filter if the next word names one.
bool read_filter(Words& words, FilterSpec& filter) {
  // On false no word has been consumed, so the caller can try the same word as another setting.
  // Kind and resonance are taken in separate calls: "lowpass 8000 to 500 time 0.2 resonance 1.2"
  // needs two.
  if (words.done()) return false;
  const auto f = kFilters.find(words.peek());
  if (f != kFilters.end()) {
    words.next();
    filter.kind = f->second;
    filter.cutoff = words.sweep("time");
    return true;
  }
  if (words.take("resonance")) {
    filter.resonance = words.number();
    // The filter divides by the resonance, so values near zero and below are refused.
    if (filter.resonance <= 0.1) fail_at(words.source, words.line, "resonance must exceed 0.1");
    return true;
  }
  return false;
}

// Expects the words to stand just after "layer". The wave comes first, then settings in any order;
// a repeated one overwrites the earlier, and one left out keeps the default from Layer.
Layer read_layer(Words& words) {
  Layer layer;
  const auto wave = kWaves.find(words.next());
  if (wave == kWaves.end()) fail_at(words.source, words.line, "unknown wave '" + words.w[1] + "'");
  layer.wave = wave->second;
  while (!words.done()) {
    if (read_filter(words, layer.filter)) continue;
    const std::string key = words.next();
    if (key == "pitch") {
      layer.pitch = words.sweep("glide");
    } else if (key == "cycle") {
      // Samples per cycle: the pitch that makes the sample sound its note when played at it.
      const double samples = words.number();
      if (samples <= 0) fail_at(words.source, words.line, "cycle must be positive");
      // The minus sign marks a cycle length rather than a frequency. The rate cannot be applied
      // yet, since its line may still follow in the block.
      layer.pitch.from = layer.pitch.to = -samples;  // resolved against the rate later
    } else if (key == "cycles") {
      layer.cycles_per_loop = words.number();
    } else if (key == "level") {
      layer.level = words.number();
    } else if (key == "attack") {
      layer.attack = words.number();
    } else if (key == "decay") {
      layer.decay = words.number();
    } else if (key == "width") {
      layer.width = words.number();
    } else if (key == "harmonics") {
      layer.harmonics = words.integer();
    } else if (key == "rolloff") {
      layer.rolloff = words.number();
    } else if (key == "seed") {
      // Goes through the integer parser, so a seed in the text is at most 100000; a negative one
      // wraps to a large unsigned value.
      layer.seed = static_cast<std::uint32_t>(words.integer());
    } else {
      fail_at(words.source, words.line, "unknown layer setting '" + key + "'");
    }
  }
  return layer;
}

// Takes the words just after the key and reads only what that key needs; read_recipes rejects
// anything left over on the line.
void read_setting(const std::string& key, Words& words, Recipe& recipe) {
  if (key == "length") {
    recipe.length = words.integer();
  } else if (key == "volume") {
    recipe.volume = words.integer();
    if (recipe.volume < 0 || recipe.volume > 64)
      fail_at(words.source, words.line, "volume outside 0-64");
  } else if (key == "rate") {
    recipe.rate = words.number();
    if (recipe.rate <= 0) fail_at(words.source, words.line, "rate must be positive");
  } else if (key == "loop") {
    // The points are stored as read. They can only be judged against the final length and layers,
    // which synthesise does through check_loopable.
    recipe.loop = true;
    recipe.loop_start = words.integer();
    recipe.loop_end = words.integer();
  } else if (key == "drive") {
    recipe.drive = words.number();
  } else if (key == "peak") {
    recipe.peak = words.number();
    if (recipe.peak <= 0 || recipe.peak > 1) fail_at(words.source, words.line, "peak outside 0-1");
  } else if (key == "fade") {
    recipe.fade = words.integer();
  } else {
    fail_at(words.source, words.line, "unknown setting '" + key + "'");
  }
}

}  // namespace

// Works as a two-state machine: open is null between blocks and points at the recipe being filled
// inside one. Checks that depend on several settings wait for "end", because the lines of a block
// may come in any order.
std::vector<Recipe> read_recipes(const std::string& text, const std::string& source) {
  std::vector<Recipe> recipes;
  Recipe* open = nullptr;
  int last = 0;
  for (const auto& [number, line] : significant_lines(text)) {
    last = number;
    const auto w = tokens(line);
    Words words{w, 1, source, number};
    const std::string& key = w[0];
    if (key == "instrument") {
      if (open != nullptr) fail_at(source, number, "'end' missing before this instrument");
      recipes.emplace_back();
      // The pointer stays valid while the block is open, since the vector grows only when a new
      // block starts, and that requires open to be null.
      open = &recipes.back();
      open->instrument = words.integer();
      if (open->instrument < 1 || open->instrument > 31)
        fail_at(source, number, "instrument outside 1-31");
      if (!words.done()) open->name = words.next();
      if (open->name.size() > 44) fail_at(source, number, "name longer than 44 characters");
      continue;
    }
    if (open == nullptr) fail_at(source, number, "'" + key + "' outside an instrument block");
    if (key == "end") {
      // A block with neither length nor layers is an unused record that only carries text.
      if (open->length < 0 || (open->length == 0) != open->layers.empty())
        fail_at(source, number, "an instrument needs both a length and layers, or neither");
      // The closing fade in synthesise is clamped to between 1 and length - 1 samples, a range
      // that exists only from length 2 up.
      if (open->length == 1) fail_at(source, number, "a sample needs at least two bytes");
      for (auto& layer : open->layers) {
        // Turns a cycle length into Hz now that the rate is final: 32 samples per cycle at 8287 Hz
        // gives about 258.97 Hz.
        if (layer.pitch.from < 0)
          layer.pitch.from = layer.pitch.to = open->rate / -layer.pitch.from;
        // Noise has no pitch, and a looped layer takes its frequency from its cycles per loop, so
        // neither needs one here.
        const bool pitched = layer.wave != Wave::noise && !open->loop;
        if (pitched && (layer.pitch.from <= 0 || layer.pitch.to <= 0))
          fail_at(source, number, "a layer needs a pitch above 0 or a cycle");
      }
      open = nullptr;
      continue;
    }
    if (key == "layer") {
      open->layers.push_back(read_layer(words));
      continue;
    }
    // A line of mix filter settings ("lowpass 8000 resonance 1.2") starts with its first word.
    words.i = 0;
    // The first call tests the line's own key and the inner loop takes the filter words after it.
    // If the key is no filter word, nothing was consumed and the index goes back to the first
    // value.
    if (read_filter(words, open->filter)) {
      while (read_filter(words, open->filter)) {
      }
    } else {
      words.i = 1;
      read_setting(key, words, *open);
    }
    if (!words.done()) fail_at(source, number, "unexpected '" + words.peek() + "'");
  }
  // Without this check a text cut off inside a block would return a recipe that skipped the checks
  // made at "end".
  if (open != nullptr) fail_at(source, last, "'end' missing after the last instrument");
  return recipes;
}

}  // namespace glimbor::modgen
