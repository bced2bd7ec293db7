// Renders recipes: band-limited oscillators (sums of partials below the Nyquist limit), seeded
// noise, linear attack and exponential decay, state-variable filters, tanh drive.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "tools/modgen/recipe.h"

namespace glimbor::modgen {

namespace {

// Rendering runs in one direction: synthesise has each layer rendered on its own, sums them, then
// filters, shapes, drives and normalises the mix.
constexpr double kPi = 3.14159265358979323846;
constexpr double kHighestPartial = 0.45;  // of the rate: partials stay below the Nyquist limit
constexpr double kFullScale = 127.0;

// Zero-delay-feedback state-variable filter (stable at every cutoff).
class StateVariableFilter {
 public:
  // Each call advances the two state values by one sample, so an instance serves one signal, fed
  // in order from its start.
  double step(double in, FilterKind kind, double cutoff, double rate, double resonance) {
    // tan grows without bound as the cutoff nears half the rate; the clamp to 0.49 of the rate
    // keeps g finite, and the lower limit keeps it positive.
    const double g = std::tan(kPi * std::clamp(cutoff, 1.0, 0.49 * rate) / rate);
    const double k = 1.0 / resonance;
    const double a1 = 1.0 / (1.0 + g * (g + k));
    const double a2 = g * a1;
    const double a3 = g * a2;
    const double v3 = in - ic2_;
    const double v1 = a1 * ic1_ + a2 * v3;
    const double v2 = ic2_ + a2 * ic1_ + a3 * v3;
    // The state moves on after all three outputs are computed from the old values.
    ic1_ = 2 * v1 - ic1_;
    ic2_ = 2 * v2 - ic2_;
    switch (kind) {
      case FilterKind::lowpass:
        return v2;
      case FilterKind::highpass:
        return in - k * v1 - v2;
      case FilterKind::bandpass:
        return v1;
      case FilterKind::none:
        break;
    }
    return in;
  }

 private:
  double ic1_ = 0;
  double ic2_ = 0;
};

// Partial sums of the classic waves, with `partials` terms at phase (in cycles).
double wave_value(const Layer& layer, double phase, int partials) {
  double sum = 0;
  switch (layer.wave) {
    case Wave::sine:
      return std::sin(2 * kPi * phase);
    case Wave::saw:
      for (int k = 1; k <= partials; ++k)
        sum += ((k & 1) ? 1.0 : -1.0) * std::sin(2 * kPi * k * phase) / k;
      return sum * 2 / kPi;
    case Wave::square:
      for (int k = 1; k <= partials; k += 2) sum += std::sin(2 * kPi * k * phase) / k;
      return sum * 4 / kPi;
    case Wave::triangle:
      for (int k = 1; k <= partials; k += 2)
        sum += (((k / 2) & 1) ? -1.0 : 1.0) * std::sin(2 * kPi * k * phase) / (double(k) * k);
      return sum * 8 / (kPi * kPi);
    case Wave::pulse:
      // A pulse is the difference of two saws a duty cycle apart.
      for (int k = 1; k <= partials; ++k)
        sum += (std::sin(2 * kPi * k * phase) - std::sin(2 * kPi * k * (phase - layer.width))) / k;
      return sum / kPi;
    case Wave::additive:
      for (int k = 1; k <= std::min(partials, layer.harmonics); ++k)
        sum += std::sin(2 * kPi * k * phase) / std::pow(k, layer.rolloff);
      return sum;
    case Wave::noise:
      break;
  }
  return 0;
}

class Noise {
 public:
  // State 0 would stay 0 through every shift and xor, so seed 0 is replaced by 1. The same seed
  // gives the same noise on each run.
  explicit Noise(std::uint32_t seed) : state_(seed == 0 ? 1 : seed) {}
  double next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // The state runs from 1 to 2^32 - 1, so the result lies strictly between -1 and 1.
    return static_cast<double>(state_) / 2147483648.0 - 1.0;
  }

 private:
  std::uint32_t state_;
};

void check_loopable(const Recipe& r) {
  const std::string who = "instrument " + std::to_string(r.instrument) + ": ";
  // Sample 0 is forced to silence by the envelope, so it must lie outside the loop or the repeat
  // would differ from the rendered wave.
  if (r.loop_start < 1 || r.loop_end != r.length || r.loop_start >= r.loop_end)
    throw std::runtime_error(who + "the loop must start after the first sample and run to the end");
  // A filter carries state from sample to sample, so the loop's end need not match its start; the
  // drive works on each sample alone and is allowed.
  if (r.filter.kind != FilterKind::none)
    throw std::runtime_error(who + "a looped sample takes no filter on the mix");
  for (const auto& layer : r.layers) {
    if (layer.wave == Wave::noise || layer.decay != 0 || layer.attack != 0 ||
        layer.filter.kind != FilterKind::none || layer.cycles_per_loop <= 0 ||
        layer.cycles_per_loop != std::floor(layer.cycles_per_loop))
      throw std::runtime_error(
          who + "looped layers need whole 'cycles' and no noise, envelope or filter");
  }
}

std::vector<double> render_layer(const Recipe& r, const Layer& layer) {
  std::vector<double> out(static_cast<std::size_t>(r.length));
  Noise noise(layer.seed);
  StateVariableFilter filter;
  const int loop_length = r.loop_end - r.loop_start;
  double phase = 0;
  for (int i = 0; i < r.length; ++i) {
    const double t = i / r.rate;
    double frequency = layer.pitch.at(t);
    double value;
    if (r.loop) {
      // Whole cycles over the loop, so its end runs into its start as one cycle runs into the
      // next; the last sample sits half a cycle in, where every sine partial passes zero on a
      // gentle slope (128 exactly).
      frequency = layer.cycles_per_loop / loop_length * r.rate;
      // At the last sample the fraction is 1, so the phase is the whole cycle count plus 0.5. For
      // a loop from 40 to 4028 that is i = 4027, 3988 / 3988.
      value = wave_value(layer, layer.cycles_per_loop * (i - r.loop_start + 1) / loop_length + 0.5,
                         static_cast<int>(kHighestPartial * r.rate / frequency));
    } else if (layer.wave == Wave::noise) {
      value = noise.next();
    } else {
      // The partial count follows the glide: at 8287 Hz a pitch of 440 allows 3729 / 440, so 8
      // partials. At least the fundamental is kept.
      value = wave_value(layer, phase,
                         std::max(1, static_cast<int>(kHighestPartial * r.rate / frequency)));
      // The phase is accumulated because the frequency may change per sample; multiplying it by
      // the time would bend the glide. Wrapping keeps it within one cycle.
      phase += frequency / r.rate;
      phase -= std::floor(phase);
    }
    // Filtered before the envelope, so the filter's response cannot disturb the silent first
    // sample.
    if (layer.filter.kind != FilterKind::none)
      value = filter.step(value, layer.filter.kind, layer.filter.cutoff.at(t), r.rate,
                          layer.filter.resonance);
    // Every layer rises from silence over at least one sample, so a sample starts at 128.
    const double attack_samples = std::max(1.0, layer.attack * r.rate);
    double envelope = std::min(1.0, i / attack_samples);
    // Decay counts from the sample's start, not from the end of the attack; after one time
    // constant about 37% is left.
    if (layer.decay > 0) envelope *= std::exp(-t / layer.decay);
    out[i] = value * envelope * layer.level;
  }
  return out;
}

}  // namespace

double Sweep::at(double seconds) const {
  if (time <= 0) return from;
  return to + (from - to) * std::exp(-seconds / time);
}

std::vector<std::uint8_t> synthesise(const Recipe& r) {
  if (r.loop) check_loopable(r);
  std::vector<double> mix(static_cast<std::size_t>(r.length), 0.0);
  for (const auto& layer : r.layers) {
    const auto part = render_layer(r, layer);
    for (std::size_t i = 0; i < mix.size(); ++i) mix[i] += part[i];
  }
  // Runs before the closing fade, since the filter's ringing would otherwise lift the last sample
  // off silence.
  if (r.filter.kind != FilterKind::none) {
    StateVariableFilter filter;
    for (std::size_t i = 0; i < mix.size(); ++i)
      mix[i] =
          filter.step(mix[i], r.filter.kind, r.filter.cutoff.at(static_cast<double>(i) / r.rate),
                      r.rate, r.filter.resonance);
  }
  if (r.loop) {
    // The lead-in before the loop swells from silence.
    for (int i = 0; i < r.loop_start; ++i) mix[i] *= double(i) / r.loop_start;
  } else {
    // One-shots close on silence.
    const int fade = std::clamp(r.fade, 1, r.length - 1);
    // Counts back from the end: i = 0 gives factor 0 on the last sample, and with a fade of 64, i
    // = 32 gives 0.5.
    for (int i = 0; i < fade; ++i) mix[r.length - 1 - i] *= 0.5 - 0.5 * std::cos(kPi * i / fade);
  }
  if (r.drive > 0) {
    double loudest = 0;
    for (double v : mix) loudest = std::max(loudest, std::abs(v));
    // Scaling to the loudest sample makes the drive independent of layer levels, and the divisor
    // puts the peak back at 1. With drive 2 a half-level sample rises to about 0.79.
    for (double& v : mix) v = std::tanh(r.drive * v / loudest) / std::tanh(r.drive);
  }
  double loudest = 0;
  for (double v : mix) loudest = std::max(loudest, std::abs(v));
  if (loudest == 0)
    throw std::runtime_error("instrument " + std::to_string(r.instrument) +
                             ": the recipe renders silence");
  std::vector<std::uint8_t> out(mix.size());
  for (std::size_t i = 0; i < mix.size(); ++i) {
    // A peak of 0.95 spans 7 to 249 around the centre of 128.
    const double v = std::round(kSampleCentre + kFullScale * r.peak * mix[i] / loudest);
    out[i] = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
  }
  if (out.front() != kSampleCentre || out.back() != kSampleCentre)
    throw std::runtime_error("instrument " + std::to_string(r.instrument) +
                             ": the sample must start and end at 128");
  return out;
}

}  // namespace glimbor::modgen
