// The monitor look on the processor. The work is split where it is cheapest: each output row is
// first made at the frame's 320 columns, as the sum of the one to three frame rows whose beams
// reach it, each through a polynomial of its light fitted when the size is set (the fit carries
// the beam's brightness-dependent width and its integral over the output row), and taken to
// the display's gamma; then the smear across makes the picture's columns from those, which is
// a few multiply-adds a pixel.
#include "host/common/monitor_look.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "host/common/monitor_look_rows.h"
#include "host/common/srgb.h"

namespace glimbor::host {

namespace {
using namespace monitor;

using look_rows::kEncodeSteps;
constexpr int kFitSamples = 48;
constexpr int kFitTerms = 4;
using look_rows::kBlock;
constexpr double kNoWeight = 1e-9;  // below it, a column's weight is rounding, not light
using look_rows::kPadding;

struct Tables {
  std::array<float, 256> to_linear{};
  std::array<std::uint32_t, kEncodeSteps + 1> to_srgb{};  // 32 bits for vector look-ups
  Tables() {
    for (int c = 0; c < 256; ++c) {
      to_linear[static_cast<std::size_t>(c)] = static_cast<float>(srgb_to_linear(c / 255.0));
    }
    for (int l = 0; l <= kEncodeSteps; ++l) {
      to_srgb[static_cast<std::size_t>(l)] =
          static_cast<std::uint32_t>(std::lround(linear_to_srgb(l / double{kEncodeSteps}) * 255));
    }
  }
};

const Tables& tables() {
  static const Tables t;
  return t;
}

// The share of a raised cosine cos^2(pi d / 2w) / w (unit area) that lies below d.
double raised_cosine_below(double d, double w) {
  if (d <= -w) return 0;
  if (d >= w) return 1;
  return 0.5 + (d / 2 + w / (2 * std::numbers::pi) * std::sin(std::numbers::pi * d / w)) / w;
}

// Its integral from -w to d: the mean of raised_cosine_below over a span is a difference of two.
double raised_cosine_below_integral(double d, double w) {
  if (d <= -w) return 0;
  if (d >= w) return d;
  const double pi = std::numbers::pi;
  return 0.5 * (d + w) + (d * d - w * w) / (4 * w) - w / (2 * pi * pi) * (std::cos(pi * d / w) + 1);
}

double beam_half_width(double light) {
  return kBeamHalfWidthDark + (kBeamHalfWidthBright - kBeamHalfWidthDark) * light;
}

// The mean light per unit of beam light that frame row r's two lines give the band [v0, v1)
// (in line pitches) down the picture, for beams of light `light`.
double row_share(int r, double v0, double v1, double light) {
  const double w = beam_half_width(light);
  double sum = 0;
  for (int line = 2 * r; line <= 2 * r + 1; ++line) {
    const double centre = line + 0.5;
    sum += raised_cosine_below(v1 - centre, w) - raised_cosine_below(v0 - centre, w);
  }
  return sum / (v1 - v0);
}

// Least squares of c (k1 + c (k2 + c (k3 + c k4))) against c * row_share(c), weighted toward
// dark light, where the display's gamma magnifies an error most.
std::array<float, kFitTerms> fit_row(int r, double v0, double v1) {
  std::array<std::array<double, kFitTerms + 1>, kFitTerms> normal{};
  for (int i = 0; i <= kFitSamples; ++i) {
    const double t = static_cast<double>(i) / kFitSamples;
    const double c = t * t;
    const double value = c * row_share(r, v0, v1, c);
    const double weight = 1 / (c + 0.02);
    std::array<double, kFitTerms> basis{};
    double power = c;
    for (auto& b : basis) {
      b = power;
      power *= c;
    }
    for (int a = 0; a < kFitTerms; ++a) {
      for (int b = 0; b < kFitTerms; ++b) normal[a][b] += weight * basis[a] * basis[b];
      normal[a][kFitTerms] += weight * basis[a] * value;
    }
  }
  // Gaussian elimination with partial pivoting.
  for (int col = 0; col < kFitTerms; ++col) {
    int pivot = col;
    for (int row = col + 1; row < kFitTerms; ++row) {
      if (std::abs(normal[row][col]) > std::abs(normal[pivot][col])) pivot = row;
    }
    std::swap(normal[col], normal[pivot]);
    for (int row = 0; row < kFitTerms; ++row) {
      if (row == col || normal[col][col] == 0) continue;
      const double f = normal[row][col] / normal[col][col];
      for (int k = col; k <= kFitTerms; ++k) normal[row][k] -= f * normal[col][k];
    }
  }
  std::array<float, kFitTerms> k{};
  for (int a = 0; a < kFitTerms; ++a) {
    k[a] = normal[a][a] == 0 ? 0.0f : static_cast<float>(normal[a][kFitTerms] / normal[a][a]);
  }
  return k;
}

// The mean of 1 + depth cos(2 pi (t - phase)) over [t0, t1) (t in triads).
double mask_gain(double t0, double t1, double phase) {
  const double a = 2 * std::numbers::pi * (t0 - phase);
  const double b = 2 * std::numbers::pi * (t1 - phase);
  return 1 + kMaskDepth * (std::sin(b) - std::sin(a)) / (b - a);
}
}  // namespace

Look resolve_look(Look look, int picture_height) {
  if (look != Look::automatic) return look;
  return picture_height >= kAutoMinPixelsPerLine * kLines ? Look::vga : Look::sharp;
}

bool mask_shown(int picture_width) {
  return picture_width >= kMaskMinPixelsPerTriad * kMaskTriads;
}

const char* look_name(Look look) {
  switch (look) {
    case Look::sharp:
      return "sharp";
    case Look::vga:
      return "vga";
    case Look::automatic:
      return "auto";
  }
  return "sharp";
}

Look parse_look(const std::string& name) {
  return name == "vga" ? Look::vga : name == "auto" ? Look::automatic : Look::sharp;
}

Look next_look(Look look) {
  switch (look) {
    case Look::sharp:
      return Look::vga;
    case Look::vga:
      return Look::automatic;
    case Look::automatic:
      return Look::sharp;
  }
  return Look::sharp;
}

void MonitorLook::configure(int width, int height, const Layout& layout) {
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  layout_ = layout;
  mask_ = mask_shown(width_);
  const auto w = static_cast<std::size_t>(width_);

  // Across: each output column's mean of the beam-smeared frame columns over its width.
  first_column_.assign(w, 0);
  for (auto& weights : column_weights_) weights.assign(w, 0.0f);
  const double pixel = double{kFrameWidth} / width_;  // an output column, in frame pixels
  for (std::size_t x = 0; x < w; ++x) {
    const double u0 = static_cast<double>(x) * pixel;
    const int first = static_cast<int>(std::floor(u0 + pixel / 2)) - 1;
    const double u1 = u0 + pixel;
    std::array<double, 3> weights{};
    for (int t = 0; t < 3; ++t) {
      // Frame column j lights [j, j + 1), smeared: the mean over [u0, u1) of
      // raised_cosine_below(u - j) - raised_cosine_below(u - j - 1).
      const int j = first + t;
      const auto integral = [](double d) {
        return raised_cosine_below_integral(d, kBeamHalfWidthAcross);
      };
      const double weight =
          (integral(u1 - j) - integral(u0 - j) - integral(u1 - j - 1) + integral(u0 - j - 1)) /
          pixel;
      weights[static_cast<std::size_t>(t)] = weight < kNoWeight ? 0 : weight;
    }
    // A column whose smear misses the first of the three starts one later: in a picture
    // wide enough, no column then takes from more than two.
    const bool shift = weights[0] <= 0;
    first_column_[x] = first + (shift ? 1 : 0) + static_cast<int>(kPadding);
    for (std::size_t t = 0; t < 3; ++t) {
      const std::size_t from = t + (shift ? 1 : 0);
      column_weights_[t][x] = from < 3 ? static_cast<float>(weights[from]) : 0.0f;
    }
  }
  two_taps_ = std::all_of(column_weights_[2].begin(), column_weights_[2].end(),
                          [](float weight) { return weight == 0; });
  if (two_taps_) look_rows::blend_weights(column_weights_[1].data(), w, blend_);
  column_base_.assign((w + kBlock - 1) / kBlock, look_rows::kNoBase);
  for (std::size_t b = 0; b * kBlock + kBlock <= w; ++b) {
    const std::int32_t base = first_column_[b * kBlock];
    if (first_column_[b * kBlock + kBlock - 1] + 2 < base + static_cast<std::int32_t>(kBlock)) {
      column_base_[b] = base;
    }
  }

  const double triads = kMaskTriads / width_;  // an output column, in triads
  for (std::size_t c = 0; c < 3; ++c) {
    mask_gain_[c].assign(w, 1.0f);
    if (!mask_) continue;
    const double phase = (static_cast<double>(c) + 0.5) / 3;
    for (std::size_t x = 0; x < w; ++x) {
      mask_gain_[c][x] = static_cast<float>(std::pow(
          mask_gain(static_cast<double>(x) * triads, static_cast<double>(x + 1) * triads, phase),
          1 / kDisplayGamma));
    }
  }

  // Down: the frame rows whose beams reach each output row, and their fitted light.
  terms_.clear();
  rows_.assign(static_cast<std::size_t>(height_), {});
  const double band = double{kLines} / height_;  // an output row, in line pitches
  for (int y = 0; y < height_; ++y) {
    const double v0 = y * band;
    const double v1 = (y + 1) * band;
    const int lowest = std::max(0, static_cast<int>(std::floor((v0 - 2) / 2)));
    const int highest = std::min(kFrameHeight - 1, static_cast<int>(std::floor((v1 + 1) / 2)));
    OutputRow& out = rows_[static_cast<std::size_t>(y)];
    out.first_term = static_cast<std::uint32_t>(terms_.size());
    // The rows within the widest beams' reach; in a picture too small for the lines (under
    // about 100 pixels tall) only the strongest of them.
    std::vector<std::pair<double, int>> reach;
    for (int r = lowest; r <= highest; ++r) {
      const double share = row_share(r, v0, v1, 1.0);
      if (share > 0) reach.emplace_back(share, r);
    }
    std::sort(reach.begin(), reach.end(), std::greater<>());
    reach.resize(std::min(reach.size(), std::size_t{look_rows::kMaxTerms}));
    for (const auto& [share, r] : reach) {
      terms_.push_back({r, fit_row(r, v0, v1)});
      ++out.terms;
    }
  }
  linear_.assign(kFramePixels * 3, 0.0f);
  levels_.assign(3 * look_rows::kPadded, 0.0f);
}

// Frame row y in linear light, into its three planes of linear_.
void MonitorLook::decode_row(const std::uint32_t* pixels, int y) {
  const Tables& t = tables();
  const std::array<int, 3> shifts = {layout_.red_shift, layout_.green_shift, layout_.blue_shift};
  for (std::size_t c = 0; c < 3; ++c) {
    float* out = linear_.data() + (static_cast<std::size_t>(y) * 3 + c) * kFrameWidth;
    for (std::size_t x = 0; x < kFrameWidth; ++x)
      out[x] = t.to_linear[(pixels[x] >> shifts[c]) & 0xFF];
  }
}

void MonitorLook::draw(const RowSource& row, std::span<const bool, kFrameHeight> changed,
                       std::uint32_t* out, std::size_t pitch, std::vector<OutputRows>& written) {
  written.clear();
  for (int y = 0; y < kFrameHeight; ++y) {
    if (changed[static_cast<std::size_t>(y)]) decode_row(row(y), y);
  }
  look_rows::Down down;
  down.encode = tables().to_srgb.data();
  look_rows::Across across;
  across.width = static_cast<std::size_t>(width_);
  across.first = first_column_.data();
  across.base = column_base_.data();
  across.two_taps = two_taps_;
  across.blend = two_taps_ ? blend_.data() : nullptr;
  across.shifts = {static_cast<std::uint32_t>(layout_.red_shift),
                   static_cast<std::uint32_t>(layout_.green_shift),
                   static_cast<std::uint32_t>(layout_.blue_shift)};
  across.alpha = layout_.alpha;
  for (std::size_t c = 0; c < 3; ++c) {
    across.weights[c] = column_weights_[c].data();
    across.gain[c] = mask_ ? mask_gain_[c].data() : nullptr;
  }
  for (std::size_t y = 0; y < rows_.size(); ++y) {
    const OutputRow& r = rows_[y];
    bool reached = false;
    down.terms = static_cast<int>(r.terms);
    for (std::uint32_t i = 0; i < r.terms; ++i) {
      const RowTerm& term = terms_[r.first_term + i];
      reached = reached || changed[static_cast<std::size_t>(term.frame_row)];
      for (std::size_t c = 0; c < 3; ++c) {
        down.light[i][c] =
            linear_.data() + (static_cast<std::size_t>(term.frame_row) * 3 + c) * kFrameWidth;
      }
      down.k[i] = term.k;
    }
    if (!reached) continue;
    look_rows::down(down, levels_.data());
    look_rows::across(across, levels_.data(), out + y * pitch);
    const int at = static_cast<int>(y);
    if (!written.empty() && written.back().end == at) {
      ++written.back().end;
    } else {
      written.push_back({at, at + 1});
    }
  }
}

void MonitorLook::draw(std::span<const std::uint32_t, kFramePixels> frame, std::uint32_t* out,
                       std::size_t pitch) {
  std::array<bool, kFrameHeight> all;
  all.fill(true);
  std::vector<OutputRows> written;
  draw([&](int y) { return frame.data() + static_cast<std::size_t>(y) * kFrameWidth; }, all, out,
       pitch, written);
}

}  // namespace glimbor::host
