// The ASC model reader on any file: every line through the tokenizer and the keyword search,
// then read_object, then the object turned and rendered in every mode (its faces index its
// vertex arrays, its texture coordinates the texture); then the same reading under a heap limit.
#include <cstdint>
#include <memory>

#include "fuzz/fuzz_input_file.h"
#include "fuzz/fuzz_object_passes.h"
#include "objects3d/objects3d.h"

namespace {

void read_and_render(const char* name, const std::uint8_t* data, std::size_t size,
                     glimbor::FrameBuffer& buf) {
  glimbor::Object3D obj;
  glimbor::construct_object3d(&obj);
  glimbor::read_object(&obj, name, 0);
  glimbor::set_position_and_scale(&obj, 160, 100, glimbor::fuzz::kRenderScale);
  glimbor::fuzz::set_coords_from_input(&obj, data, size);
  for (std::uint8_t mode = 0; mode < glimbor::fuzz::kRenderModes; ++mode) {
    glimbor::set_render_mode(&obj, mode);
    glimbor::transform_object(&obj, 17, 33, 71);
    glimbor::render_object(&obj, buf, buf);
  }
  glimbor::destroy_object3d(&obj, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static glimbor::fuzz::InputFile file;
  static const auto buf = std::make_unique<glimbor::FrameBuffer>();
  const char* name = file.write(data, size);

  glimbor::ModelReader reader;
  glimbor::open_model_reader(&reader, name);
  glimbor::count_keyword_lines(&reader, "Vertices");
  for (int line = 0; line < 100000; ++line) {
    if (glimbor::read_line_tokens(&reader) == 0 && std::feof(reader.file) != 0) break;
    if (glimbor::find_keyword(&reader, "Vertex")) glimbor::keyword_value(&reader);
    glimbor::token_value(&reader, 9);
  }
  glimbor::close_model_reader(&reader, 2);

  read_and_render(name, data, size, *buf);
  glimbor::limit_object_allocations(glimbor::fuzz::allocation_limit_for(data, size));
  read_and_render(name, data, size, *buf);
  glimbor::limit_object_allocations(-1);
  return 0;
}
