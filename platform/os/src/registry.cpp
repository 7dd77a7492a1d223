// Registry values in a text file beside the host program.
#include "platform/registry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/os.h"

namespace os {
namespace {

const char kFile[] = "VxRegistry.txt";
std::mutex g_lock;

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

const char* root_name(uint32_t root) {
  switch (root) {
    case kHkeyCurrentUser: return "HKEY_CURRENT_USER";
    case kHkeyLocalMachine: return "HKEY_LOCAL_MACHINE";
    default: return nullptr;
  }
}

// "ROOT\key" without trailing backslashes; empty for an unknown root.
std::string full_key(uint32_t root, const char* key) {
  const char* r = root_name(root);
  if (!r || !key) return {};
  std::string k(key);
  while (!k.empty() && k.back() == '\\') k.pop_back();
  while (!k.empty() && k.front() == '\\') k.erase(k.begin());
  return k.empty() ? std::string(r) : std::string(r) + "\\" + k;
}

std::vector<std::string> read_lines() {
  std::vector<std::string> lines;
  FILE* f = open_host_file(kFile, "r");
  if (!f) return lines;
  char buf[1024];
  while (fgets(buf, sizeof buf, f)) {
    std::string line(buf);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    lines.push_back(line);
  }
  fclose(f);
  return lines;
}

bool write_lines(const std::vector<std::string>& lines) {
  FILE* f = open_host_file(kFile, "w");
  if (!f) return false;
  for (const std::string& l : lines) fprintf(f, "%s\n", l.c_str());
  return fclose(f) == 0;
}

bool is_section(const std::string& line, std::string* key) {
  if (line.size() < 2 || line.front() != '[' || line.back() != ']') return false;
  *key = line.substr(1, line.size() - 2);
  return true;
}

// The value's name and data of a line "\"name\"=data".
bool is_value(const std::string& line, std::string* name, std::string* data) {
  if (line.size() < 4 || line[0] != '"') return false;
  size_t close = line.find('"', 1);
  if (close == std::string::npos || close + 1 >= line.size() || line[close + 1] != '=') return false;
  *name = line.substr(1, close - 1);
  *data = line.substr(close + 2);
  return true;
}

// Where a value stands: its section's line range and the value's line.
struct Place {
  long section = -1, end = -1, value = -1;
};

Place find(const std::vector<std::string>& lines, const std::string& key, const std::string& name) {
  Place p;
  const std::string k = lower(key), n = lower(name);
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string sk, vn, vd;
    if (is_section(lines[i], &sk)) {
      if (p.section >= 0 && p.end < 0) p.end = static_cast<long>(i);
      if (lower(sk) == k && p.section < 0) p.section = static_cast<long>(i);
      continue;
    }
    if (p.section >= 0 && p.end < 0 && p.value < 0 && is_value(lines[i], &vn, &vd) && lower(vn) == n)
      p.value = static_cast<long>(i);
  }
  if (p.section >= 0 && p.end < 0) p.end = static_cast<long>(lines.size());
  return p;
}

// The file's form cannot carry these in a key's name.
bool bad_key(const std::string& k) { return k.empty() || k.find_first_of("[]\n") != std::string::npos; }

bool section_at_or_below(const std::vector<std::string>& lines, const std::string& key) {
  const std::string k = lower(key);
  for (const std::string& line : lines) {
    std::string sk;
    if (!is_section(line, &sk)) continue;
    sk = lower(sk);
    if (sk == k || (sk.size() > k.size() && sk.compare(0, k.size(), k) == 0 && sk[k.size()] == '\\')) return true;
  }
  return false;
}

}  // namespace

bool registry_key_exists(uint32_t root, const char* key) {
  const std::string k = full_key(root, key);
  if (bad_key(k)) return false;
  std::lock_guard<std::mutex> g(g_lock);
  return section_at_or_below(read_lines(), k);
}

bool registry_add_key(uint32_t root, const char* key) {
  const std::string k = full_key(root, key);
  if (bad_key(k)) return false;
  std::lock_guard<std::mutex> g(g_lock);
  auto lines = read_lines();
  std::string sk;
  for (const std::string& line : lines)
    if (is_section(line, &sk) && lower(sk) == lower(k)) return true;
  lines.push_back("[" + k + "]");
  return write_lines(lines);
}

bool registry_read_dword(uint32_t root, const char* key, const char* name, uint32_t* value) {
  const std::string k = full_key(root, key);
  if (k.empty() || !name || !value) return false;
  std::lock_guard<std::mutex> g(g_lock);
  auto lines = read_lines();
  Place p = find(lines, k, name);
  if (p.value < 0) return false;
  std::string vn, vd;
  is_value(lines[static_cast<size_t>(p.value)], &vn, &vd);
  const std::string prefix = "dword:";
  if (lower(vd.substr(0, prefix.size())) != prefix) return false;
  std::string hex = vd.substr(prefix.size());
  if (hex.empty() || hex.size() > 8) return false;
  char* end = nullptr;
  unsigned long v = strtoul(hex.c_str(), &end, 16);
  if (end == nullptr || *end != '\0') return false;
  *value = static_cast<uint32_t>(v);
  return true;
}

bool registry_write_dword(uint32_t root, const char* key, const char* name, uint32_t value) {
  const std::string k = full_key(root, key);
  if (k.empty() || !name || !*name || strchr(name, '"') || k.find_first_of("[]\n") != std::string::npos) return false;
  std::lock_guard<std::mutex> g(g_lock);
  auto lines = read_lines();
  char data[64];
  snprintf(data, sizeof data, "\"%s\"=dword:%08x", name, value);
  Place p = find(lines, k, name);
  if (p.value >= 0) {
    lines[static_cast<size_t>(p.value)] = data;
  } else if (p.section >= 0) {
    lines.insert(lines.begin() + p.end, data);
  } else {
    lines.push_back("[" + k + "]");
    lines.push_back(data);
  }
  return write_lines(lines);
}

bool registry_delete_value(uint32_t root, const char* key, const char* name) {
  const std::string k = full_key(root, key);
  if (k.empty() || !name) return false;
  std::lock_guard<std::mutex> g(g_lock);
  auto lines = read_lines();
  Place p = find(lines, k, name);
  if (p.value < 0) return false;
  lines.erase(lines.begin() + p.value);
  return write_lines(lines);
}

}  // namespace os
