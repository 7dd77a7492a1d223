// Files beside the host program, matched without regard to case.
#include <dirent.h>
#include <strings.h>
#include <unistd.h>

#include <climits>
#include <mutex>

#include "platform/os.h"

namespace os {
namespace {

std::mutex g_lock;
std::string g_host_folder;  // empty: the executable's folder

std::string executable_folder() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  path[n] = '\0';
  std::string p(path);
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? std::string(".") : p.substr(0, slash);
}

}  // namespace

std::string host_folder() {
  std::lock_guard<std::mutex> g(g_lock);
  if (g_host_folder.empty()) g_host_folder = executable_folder();
  return g_host_folder;
}

void set_host_folder(const std::string& folder) {
  std::lock_guard<std::mutex> g(g_lock);
  g_host_folder = folder;
}

std::string path_in_folder(const std::string& folder, const std::string& name) {
  std::string exact = folder + "/" + name;
  if (access(exact.c_str(), F_OK) == 0) return exact;
  // A name with a folder part is taken as it stands.
  if (name.find('/') != std::string::npos) return exact;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return exact;
  std::string found;
  while (dirent* e = readdir(dir)) {
    if (strcasecmp(e->d_name, name.c_str()) == 0) {
      found = folder + "/" + e->d_name;
      break;
    }
  }
  closedir(dir);
  return found.empty() ? exact : found;
}

std::string host_path(const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  return path_in_folder(host_folder(), name);
}

FILE* open_host_file(const std::string& name, const char* mode) {
  if (name.empty() || mode == nullptr) return nullptr;
  return fopen(host_path(name).c_str(), mode);
}

bool host_file_exists(const std::string& name) {
  if (name.empty()) return false;
  return access(host_path(name).c_str(), F_OK) == 0;
}

}  // namespace os
