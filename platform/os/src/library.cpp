// Loading a sibling library by its name from the caller's own folder.
#include <dlfcn.h>

#include "platform/os.h"

namespace os {

std::string module_folder(const void* anchor) {
  Dl_info info;
  if (anchor == nullptr || dladdr(anchor, &info) == 0 || info.dli_fname == nullptr) return ".";
  std::string p(info.dli_fname);
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? std::string(".") : p.substr(0, slash);
}

void* load_library_beside(const void* anchor, const char* name) {
  if (name == nullptr || *name == '\0') return nullptr;
  std::string path = path_in_folder(module_folder(anchor), "lib" + std::string(name) + ".so");
  return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* find_symbol(void* library, const char* name) {
  if (library == nullptr || name == nullptr) return nullptr;
  return dlsym(library, name);
}

void free_library(void* library) {
  if (library != nullptr) dlclose(library);
}

}  // namespace os
