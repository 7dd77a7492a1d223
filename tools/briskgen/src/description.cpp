// Parser of the text description of an intrapixel data file.
#include <cctype>
#include <cstdlib>
#include <sstream>

#include "briskgen/briskgen.h"

namespace briskgen {

namespace {

bool to_number(const std::string& token, long& value) {
  if (token.empty()) return false;
  const char* s = token.c_str();
  bool negative = *s == '-';
  if (negative || *s == '+') ++s;
  int base = 10;
  if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s += 2;
  }
  // One sign only: strtol would take a second one (and blanks), and the
  // negation below would then overflow.
  if (!isalnum(static_cast<unsigned char>(*s))) return false;
  char* end = nullptr;
  long v = strtol(s, &end, base);
  if (*end != '\0') return false;
  value = negative ? -v : v;
  return true;
}

std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  std::string t;
  while (in >> t) out.push_back(t);
  return out;
}

struct Parser {
  std::string error;
  int line = 0;

  bool fail(const std::string& what) {
    error = "line " + std::to_string(line) + ": " + what;
    return false;
  }
  bool number(const std::string& token, long lo, long hi, int& out) {
    long v;
    if (!to_number(token, v)) return fail("not a number: \"" + token + "\"");
    if (v < lo || v > hi) return fail("number out of range: " + token);
    out = static_cast<int>(v);
    return true;
  }
  // Words of a row or group data: 16-bit values, signed or unsigned.
  bool words(const std::vector<std::string>& tokens, size_t from, std::vector<int>& out) {
    for (size_t i = from; i < tokens.size(); ++i) {
      if (tokens[i] == ":") continue;
      int v;
      if (!number(tokens[i], -32768, 65535, v)) return false;
      out.push_back(v);
    }
    return true;
  }
};

}  // namespace

bool parse_code(const std::string& text, std::vector<int>& code, std::vector<int>& runs, std::string& error) {
  size_t i = 0;
  auto skip_space = [&] {
    while (i < text.size() && isspace(static_cast<unsigned char>(text[i]))) ++i;
  };
  auto read_token = [&] {
    size_t start = i;
    while (i < text.size() && !isspace(static_cast<unsigned char>(text[i])) && text[i] != '(' && text[i] != ')' &&
           text[i] != '*')
      ++i;
    return text.substr(start, i - start);
  };
  auto read_count = [&](long lo, long hi, long& out) {
    if (i >= text.size() || text[i] != '*') {
      out = 1;
      return true;
    }
    ++i;
    std::string t = read_token();
    if (!to_number(t, out) || out < lo || out > hi) {
      error = "bad repeat count \"" + t + "\"";
      return false;
    }
    return true;
  };
  // One element: its code value and its repeat entry.
  auto element = [&](std::vector<int>& values, std::vector<int>& counts) {
    std::string t = read_token();
    long v;
    if (!to_number(t, v) || v < -32768 || v > 65535) {
      error = "bad code value \"" + t + "\"";
      return false;
    }
    long count;
    if (!read_count(0, 32767, count)) return false;
    values.push_back(static_cast<int>(v));
    counts.push_back(static_cast<int>(count));
    return true;
  };

  while (true) {
    skip_space();
    if (i >= text.size()) return true;
    if (text[i] == ')') {
      error = "\")\" without \"(\"";
      return false;
    }
    if (text[i] != '(') {
      std::vector<int> v, c;
      if (!element(v, c)) return false;
      code.push_back(v[0]);
      runs.push_back(c[0]);
      continue;
    }
    ++i;
    std::vector<int> values, counts;
    while (true) {
      skip_space();
      if (i >= text.size()) {
        error = "group without \")\"";
        return false;
      }
      if (text[i] == '(') {
        error = "groups cannot nest";
        return false;
      }
      if (text[i] == ')') break;
      if (!element(values, counts)) return false;
    }
    ++i;
    long repeat;
    if (!read_count(1, 32768, repeat)) return false;
    runs.push_back(static_cast<int>(-repeat));
    runs.push_back(static_cast<int>(values.size()));
    code.insert(code.end(), values.begin(), values.end());
    runs.insert(runs.end(), counts.begin(), counts.end());
  }
}

bool parse(const std::string& text, Description& out, std::string& error) {
  out = Description{};
  Parser p;
  enum { kTop, kGroup, kRoutine } state = kTop;
  bool have_layout = false;
  std::istringstream in(text);
  std::string raw;
  while (std::getline(in, raw)) {
    ++p.line;
    std::string line = raw.substr(0, raw.find('#'));
    std::vector<std::string> t = split(line);
    if (t.empty()) continue;
    const std::string& key = t[0];
    bool ok = true;
    if (key == "end") {
      if (state == kTop) ok = p.fail("\"end\" outside a group or routine");
      if (t.size() != 1) ok = p.fail("\"end\" takes nothing");
      state = kTop;
    } else if (state == kTop) {
      if (key == "layout") {
        if (t.size() != 3 || (t[1] != "platform" && t[1] != "bytecode"))
          ok = p.fail("expected \"layout platform|bytecode <type>\"");
        else {
          out.bytecode = t[1] == "bytecode";
          ok = p.number(t[2], 0, 32767, out.type);
          have_layout = true;
        }
      } else if (key == "version") {
        if (t.size() < 2 || t.size() > 3)
          ok = p.fail("expected \"version <major> [<minor>]\"");
        else
          ok = p.number(t[1], 0, 32767, out.major) && (t.size() < 3 || p.number(t[2], -32768, 32767, out.minor));
      } else if (key == "group") {
        if (t.size() != 1) ok = p.fail("\"group\" takes nothing");
        out.groups.emplace_back();
        state = kGroup;
      } else if (key == "routine") {
        Routine r;
        r.line = p.line;
        ok = t.size() == 2 ? p.number(t[1], -32768, 32767, r.id) : p.fail("expected \"routine <id>\"");
        out.routines.push_back(r);
        state = kRoutine;
      } else {
        ok = p.fail("unknown statement \"" + key + "\"");
      }
    } else if (state == kGroup) {
      Group& g = out.groups.back();
      if (key == "sensors") {
        for (size_t i = 1; ok && i < t.size(); ++i) {
          int v;
          ok = p.number(t[i], -32768, 32767, v);
          g.sensors.push_back(v);
        }
      } else if (key == "scheme") {
        Scheme s;
        ok = t.size() >= 2 && p.number(t[1], -32768, 32767, s.rate) && p.words(t, 2, s.row);
        if (t.size() < 2) ok = p.fail("expected \"scheme <rate> : <row words>\"");
        g.schemes.push_back(s);
      } else if (key == "data") {
        ok = p.words(t, 1, g.data);
        g.has_data = true;
      } else {
        ok = p.fail("unknown statement in a group \"" + key + "\"");
      }
    } else {
      Routine& r = out.routines.back();
      if (key == "time" || key == "idle") {
        int n = 0, d = 0;
        ok = t.size() == 3 ? p.number(t[1], -32768, 32768, n) && p.number(t[2], -32768, 32767, d)
                           : p.fail("expected \"" + key + " <numerator> <divisor>\"");
        if (key == "time") {
          r.has_time = true;
          r.time_num = n;
          r.time_div = d;
        } else {
          r.has_idle = true;
          r.idle_num = n;
          r.idle_div = d;
        }
      } else if (key == "extra") {
        ok = p.words(t, 1, r.extras);
      } else if (key == "code") {
        std::string code_error;
        size_t at = line.find("code");
        if (!parse_code(line.substr(at + 4), r.code, r.runs, code_error)) ok = p.fail(code_error);
      } else {
        ok = p.fail("unknown statement in a routine \"" + key + "\"");
      }
    }
    if (!ok) {
      error = p.error;
      return false;
    }
  }
  if (state != kTop) {
    error = "line " + std::to_string(p.line) + ": missing \"end\"";
    return false;
  }
  if (!have_layout) {
    error = "no \"layout\" statement";
    return false;
  }
  if (out.major < 0) {
    error = "no \"version\" statement";
    return false;
  }
  return true;
}

bool generate(const std::string& text, std::vector<uint8_t>& out, std::string& error) {
  Description d;
  return parse(text, d, error) && encode(d, out, error);
}

}  // namespace briskgen
