// Writing the music out: as a standard module file, or as the stored image bytes.
#include <cstdio>
#include <span>
#include <string>

#include "assets/assets.h"
#include "host/common/atomic_output.h"
#include "host/headless/headless.h"
#include "kit/kit.h"

namespace glimbor::host {

namespace {
bool write_file(const std::string& path, std::span<const std::uint8_t> bytes) {
  AtomicOutput out;
  std::string error;
  bool ok = out.open(path, error);
  if (ok) {
    out.write(bytes.data(), bytes.size());
    // Whether the file counts as written is decided by commit; error then holds the reason for the
    // message below.
    ok = out.commit(error);
  }
  if (!ok) std::fprintf(stderr, "glimbor: %s\n", error.c_str());
  return ok;
}
}  // namespace

int export_module(const Options& options) {
  bool ok = true;
  // An empty path means that this output was not asked for; with both empty the status is 0.
  if (!options.export_module.empty()) {
    ok =
        write_file(options.export_module, kit::export_module_file(assets::StoredModuleImage)) && ok;
  }
  if (!options.export_module_image.empty()) {
    // write_file stands before && ok, so the image is still written when the module file failed,
    // and that earlier failure still makes the status 1.
    ok = write_file(options.export_module_image, assets::StoredModuleImage) && ok;
  }
  return ok ? 0 : 1;
}

}  // namespace glimbor::host
