// Writes the show's module, as exported by the kit, to the file named by its argument.
#include <cstdio>
#include <string>

#include "assets/assets.h"
#include "kit/kit.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  std::string error;
  const auto file = glimbor::kit::export_module_file(glimbor::assets::StoredModuleImage, &error);
  if (file.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr || std::fwrite(file.data(), 1, file.size(), out) != file.size() ||
      std::fclose(out) != 0) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
