// Sample recipes: layers of oscillators and noise, each with its own envelope and filter,
// mixed, shaped and quantised to 8-bit unsigned samples centred on 128.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace glimbor::modgen {

inline constexpr int kSampleCentre = 128;

enum class Wave { sine, triangle, saw, square, pulse, additive, noise };

// A value that glides exponentially from `from` toward `to` with time constant `time` (s);
// constant when time is 0.
struct Sweep {
  double from = 0;
  double to = 0;
  double time = 0;
  double at(double seconds) const;
};

enum class FilterKind { none, lowpass, highpass, bandpass };

struct FilterSpec {
  FilterKind kind = FilterKind::none;
  Sweep cutoff;              // Hz at the recipe's rate
  double resonance = 0.707;  // Q
};

struct Layer {
  Wave wave = Wave::sine;
  Sweep pitch;                 // Hz at the recipe's rate
  double cycles_per_loop = 0;  // looped samples: whole cycles in the loop instead of a pitch
  double level = 1;
  double attack = 0;       // s, linear rise from silence
  double decay = 0;        // s, exponential time constant; 0 = sustained
  double width = 0.5;      // pulse duty
  int harmonics = 1;       // additive: partials 1 ... harmonics
  double rolloff = 1;      // additive: partial k at 1/k^rolloff
  std::uint32_t seed = 1;  // noise
  FilterSpec filter;
};

struct Recipe {
  int instrument = 0;
  std::string name;  // leftover text of the instrument record
  int length = 0;
  int volume = 64;
  double rate = 8287;  // playback rate the recipe is voiced for (Hz)
  bool loop = false;
  int loop_start = 0;
  int loop_end = 0;
  std::vector<Layer> layers;
  FilterSpec filter;   // on the mix
  double drive = 0;    // tanh saturation of the mix; 0 = none
  double peak = 0.95;  // peak level after normalising, of full scale
  int fade = 64;       // one-shots: samples of the closing fade to silence
};

// Reads the recipe text. Throws std::runtime_error naming the source and line on any fault.
std::vector<Recipe> read_recipes(const std::string& text, const std::string& source_name);

// Renders the recipe to unsigned 8-bit samples. Throws std::runtime_error if the recipe cannot
// give a clean sample (a looped layer that is not periodic over the loop, ends away from 128).
std::vector<std::uint8_t> synthesise(const Recipe& recipe);

}  // namespace glimbor::modgen
