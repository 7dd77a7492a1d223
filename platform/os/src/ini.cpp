// Ini-file reads and writes with the original's rules: "[section]" headers,
// "key=value" lines, ';' comments, names matched without regard to case,
// blanks around names and values dropped, one pair of quotes around a value
// removed.
#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "platform/os.h"

namespace os {
namespace {

std::string trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

std::mutex g_windows_lock;
std::string g_windows_folder;
bool g_windows_set = false;

std::string ini_path(const char* file) {
  if (file == nullptr) return {};
  if (strcasecmp(file, "quelldiag.ini") == 0) return path_in_folder(windows_folder(), file);
  return host_path(file);
}

std::vector<std::string> read_lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool is_section(const std::string& line, std::string* name) {
  std::string t = trim(line);
  if (t.size() < 2 || t.front() != '[') return false;
  size_t close = t.find(']');
  if (close == std::string::npos) return false;
  *name = trim(t.substr(1, close - 1));
  return true;
}

bool split_pair(const std::string& line, std::string* key, std::string* value) {
  std::string t = trim(line);
  if (t.empty() || t[0] == ';') return false;
  size_t eq = t.find('=');
  if (eq == std::string::npos) return false;
  *key = trim(t.substr(0, eq));
  *value = trim(t.substr(eq + 1));
  return true;
}

bool lookup(const char* section, const char* key, const char* file, std::string* value) {
  if (section == nullptr || key == nullptr) return false;
  std::string current;
  bool in_section = false;
  for (const std::string& line : read_lines(ini_path(file))) {
    std::string name;
    if (is_section(line, &name)) {
      in_section = strcasecmp(name.c_str(), section) == 0;
      continue;
    }
    std::string k, v;
    if (in_section && split_pair(line, &k, &v) && strcasecmp(k.c_str(), key) == 0) {
      if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
      *value = v;
      return true;
    }
  }
  return false;
}

}  // namespace

std::string windows_folder() {
  std::lock_guard<std::mutex> g(g_windows_lock);
  if (g_windows_set) return g_windows_folder;
  const char* env = std::getenv("WINDIR");
  return env != nullptr && env[0] != '\0' ? std::string(env) : std::string("/etc");
}

void set_windows_folder(const std::string& folder) {
  std::lock_guard<std::mutex> g(g_windows_lock);
  g_windows_folder = folder;
  g_windows_set = !folder.empty();
}

uint32_t ini_get_int(const char* section, const char* key, int32_t def, const char* file) {
  std::string v;
  if (!lookup(section, key, file, &v)) return static_cast<uint32_t>(def);
  const char* p = v.c_str();
  bool negative = false;
  if (*p == '-') {
    negative = true;
    ++p;
  }
  uint32_t n = 0;
  while (isdigit(static_cast<unsigned char>(*p))) n = n * 10 + static_cast<uint32_t>(*p++ - '0');
  return negative ? 0u - n : n;
}

size_t ini_get_string(const char* section, const char* key, const char* def, char* buf, size_t size,
                      const char* file) {
  if (buf == nullptr || size == 0) return 0;
  std::string v;
  if (!lookup(section, key, file, &v)) v = def ? def : "";
  size_t n = v.size() < size - 1 ? v.size() : size - 1;
  memcpy(buf, v.data(), n);
  buf[n] = '\0';
  return n;
}

bool ini_write_string(const char* section, const char* key, const char* value, const char* file) {
  if (section == nullptr || key == nullptr || file == nullptr) return false;
  std::string path = ini_path(file);
  std::vector<std::string> lines = read_lines(path);
  std::string entry = std::string(key) + "=" + (value ? value : "");
  int section_line = -1;
  int insert_at = -1;
  bool in_section = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string name;
    if (is_section(lines[i], &name)) {
      if (in_section) break;
      in_section = strcasecmp(name.c_str(), section) == 0;
      if (in_section) section_line = static_cast<int>(i), insert_at = static_cast<int>(i) + 1;
      continue;
    }
    std::string k, v;
    if (in_section) {
      if (split_pair(lines[i], &k, &v) && strcasecmp(k.c_str(), key) == 0) {
        lines[i] = entry;
        insert_at = -2;
        break;
      }
      if (!trim(lines[i]).empty()) insert_at = static_cast<int>(i) + 1;
    }
  }
  if (section_line < 0) {
    lines.push_back("[" + std::string(section) + "]");
    lines.push_back(entry);
  } else if (insert_at >= 0) {
    lines.insert(lines.begin() + insert_at, entry);
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  for (const std::string& l : lines) out << l << "\n";
  return static_cast<bool>(out);
}

}  // namespace os
