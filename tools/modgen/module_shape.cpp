/*
 * Compares a song, its instruments and the built image with the fixed figures from the header. A
 * mismatch adds a message and the checks go on, so one run lists the differences together, and an
 * empty result means that no check failed. Samples are checked in both directions: each required
 * one must be present and fit, and no other instrument may hold one.
 */
#include "tools/modgen/module_shape.h"

#include <algorithm>

namespace glimbor::modgen {

std::vector<std::string> shape_problems(const Song& song,
                                        const std::vector<Instrument>& instruments,
                                        const ModuleImage& image) {
  std::vector<std::string> problems;
  auto say = [&](const std::string& s) { problems.push_back(s); };
  if (song.name != kShowSongName) say("song name must be \"" + std::string(kShowSongName) + "\"");
  // The four-iterator form also compares the lengths, so a list that is a correct prefix but too
  // short still fails.
  if (!std::equal(song.order.begin(), song.order.end(), kShowOrder.begin(), kShowOrder.end()))
    say("order list must be 4 4 2 2 0 0 1 1 2 2 0 0 1 1 3 3 3 3");
  if (!std::equal(song.panning.begin(), song.panning.end(), kShowPanning.begin()))
    say("panning must be -64 64 64 -64");
  // The count is settled first because the loop below indexes both arrays by the same p.
  if (image.packed_lengths.size() != kShowPackedLengths.size()) {
    say("the song needs exactly 5 patterns, has " + std::to_string(image.packed_lengths.size()));
  } else {
    for (std::size_t p = 0; p < kShowPackedLengths.size(); ++p) {
      // Signed values let the difference go below zero: 320 bytes against 313 reads "7 too many",
      // 300 reads "13 too few".
      const auto have = static_cast<long>(image.packed_lengths[p]);
      const auto need = static_cast<long>(kShowPackedLengths[p]);
      if (have != need)
        say("pattern " + std::to_string(p) + " packs to " + std::to_string(have) +
            " bytes, needs " + std::to_string(need) + " (" +
            std::to_string(std::labs(have - need)) + (have > need ? " too many)" : " too few)"));
    }
  }
  for (const auto& shape : kShowSamples) {
    // Records of length 0 carry only text, so they do not count as the wanted sample.
    const auto it = std::find_if(instruments.begin(), instruments.end(), [&](const Instrument& i) {
      return i.recipe.instrument == shape.instrument && i.recipe.length > 0;
    });
    const std::string who = "instrument " + std::to_string(shape.instrument) + ": ";
    if (it == instruments.end()) {
      say(who + "needs a sample");
      continue;
    }
    const Recipe& r = it->recipe;
    if (r.length != shape.length)
      say(who + "length " + std::to_string(r.length) + ", needs " + std::to_string(shape.length));
    if (r.volume != shape.volume)
      say(who + "volume " + std::to_string(r.volume) + ", needs " + std::to_string(shape.volume));
    // Loop points matter only when the recipe loops; a one-shot's are ignored.
    if (r.loop != shape.loop ||
        (r.loop && (r.loop_start != shape.loop_start || r.loop_end != shape.loop_end)))
      say(who + (shape.loop ? "must loop from " + std::to_string(shape.loop_start) + " to " +
                                  std::to_string(shape.loop_end)
                            : std::string("must not loop")));
  }
  for (const auto& i : instruments) {
    const bool known =
        std::any_of(kShowSamples.begin(), kShowSamples.end(),
                    [&](const SampleShape& s) { return s.instrument == i.recipe.instrument; });
    if (i.recipe.length > 0 && !known)
      say("instrument " + std::to_string(i.recipe.instrument) + " must not hold a sample");
  }
  if (image.bytes.size() != kShowImageBytes)
    say("the image is " + std::to_string(image.bytes.size()) + " bytes, needs " +
        std::to_string(kShowImageBytes));
  return problems;
}

}  // namespace glimbor::modgen
