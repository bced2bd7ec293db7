// Writing the music out: as a standard module file, or as the stored image bytes.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <span>
#include <string>
#include "assets/assets.h"

#include "host/headless/headless.h"
#include "kit/kit.h"

namespace glimbor::host {

namespace {
bool write_file(const std::string& path, std::span<const std::uint8_t> bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  bool ok = file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (file != nullptr) ok = std::fclose(file) == 0 && ok;
  if (!ok)
    std::fprintf(stderr, "glimbor: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
  return ok;
}
}  // namespace

int export_module(const Options& options) {
  bool ok = true;
  if (!options.export_module.empty()) {
    ok =
        write_file(options.export_module, kit::export_module_file(assets::StoredModuleImage)) && ok;
  }
  if (!options.export_module_image.empty()) {
    ok = write_file(options.export_module_image, assets::StoredModuleImage) && ok;
  }
  return ok ? 0 : 1;
}

}  // namespace glimbor::host
