// load_world on any file, then every world operation on what it built.
#include <cstdint>
#include <memory>

#include "fuzz/fuzz_input_file.h"
#include "objects3d/objects3d.h"

namespace {

// Divides the projected coordinates so that drawing stays cheap whatever the file holds.
constexpr float kRenderScale = 256.0f;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static glimbor::fuzz::InputFile file;
  static const auto buf = std::make_unique<glimbor::FrameBuffer>();
  const char* name = file.write(data, size);

  glimbor::World world;
  if (glimbor::load_world(&world, name)) {
    for (std::int16_t i = 0; i < world.object_count; ++i) {
      glimbor::set_position_and_scale(&world.objects[i], 160, 100, kRenderScale);
    }
    glimbor::world_set_render_mode(&world, 1);
    glimbor::world_rotate(&world, 3, 5, 7);
    glimbor::world_transform_object(&world, 0, 1, 1, 1);
    glimbor::world_transform_object(&world, static_cast<std::uint16_t>(world.object_count), 1, 1,
                                    1);
    glimbor::world_render(&world, *buf, *buf);
  }
  glimbor::release_world(&world);
  return 0;
}
