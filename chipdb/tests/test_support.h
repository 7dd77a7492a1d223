#pragma once
// Helpers shared by the chip database tests.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

// A fresh temporary folder, removed with its files at the end of the test.
struct TempFolder {
  std::string path;
  TempFolder() {
    char tmpl[] = "/tmp/chipdb_test_XXXXXX";
    char* p = mkdtemp(tmpl);
    path = p != nullptr ? p : "/tmp";
  }
  ~TempFolder() { remove_tree(path); }
  std::string file(const std::string& name) const { return path + "/" + name; }

  static void remove_tree(const std::string& dir) {
    if (DIR* d = opendir(dir.c_str())) {
      while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        std::string full = dir + "/" + n;
        struct stat st;
        if (lstat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
          remove_tree(full);
        else
          unlink(full.c_str());
      }
      closedir(d);
    }
    rmdir(dir.c_str());
  }
};

// The whole file as text with "\r\n" read as "\n", so that either line end
// is accepted.
inline std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string raw = ss.str(), text;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    text += raw[i];
  }
  return text;
}
