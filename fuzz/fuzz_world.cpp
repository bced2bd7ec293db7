// load_world on any file, then every world operation on what it built, in every render mode;
// then the same load under a heap limit.
#include <cstdint>
#include <memory>

#include "fuzz/fuzz_input_file.h"
#include "fuzz/fuzz_object_passes.h"
#include "objects3d/objects3d.h"

namespace {

// Each input goes through load_and_render twice, over the same in-memory file and one reused frame
// buffer. Each pass builds its own World and releases it whether or not the load succeeded, so a
// load that stopped partway is cleaned up too.
void load_and_render(const char* name, const std::uint8_t* data, std::size_t size,
                     glimbor::FrameBuffer& buf) {
  glimbor::World world;
  if (glimbor::load_world(&world, name)) {
    for (std::int16_t i = 0; i < world.object_count; ++i) {
      glimbor::set_position_and_scale(&world.objects[i], 160, 100, glimbor::fuzz::kRenderScale);
      glimbor::fuzz::set_coords_from_input(&world.objects[i], data, size);
    }
    for (std::uint8_t mode = 0; mode < glimbor::fuzz::kRenderModes; ++mode) {
      glimbor::world_set_render_mode(&world, mode);
      glimbor::world_rotate(&world, 3, 5, 7);
      glimbor::world_render(&world, buf, buf);
    }
    glimbor::world_transform_object(&world, 0, 1, 1, 1);
    // One past the last object: with 3 objects the indexes are 0 to 2, and this passes 3.
    glimbor::world_transform_object(&world, static_cast<std::uint16_t>(world.object_count), 1, 1,
                                    1);
  }
  glimbor::release_world(&world);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static glimbor::fuzz::InputFile file;
  static const auto buf = std::make_unique<glimbor::FrameBuffer>();
  const char* name = file.write(data, size);
  load_and_render(name, data, size, *buf);
  // A 40-byte input ending in byte 5 gives (40 + 5) % 32 = 13.
  glimbor::limit_object_allocations(glimbor::fuzz::allocation_limit_for(data, size));
  load_and_render(name, data, size, *buf);
  // Statics outlive the call, so the next input must not start under this limit.
  glimbor::limit_object_allocations(-1);
  return 0;
}
