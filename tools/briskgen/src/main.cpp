// briskgen <description.txt> <output.dat>: writes one intrapixel data file.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "briskgen/briskgen.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: briskgen <description.txt> <output.dat>\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    fprintf(stderr, "briskgen: cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::vector<uint8_t> image;
  std::string error;
  if (!briskgen::generate(text.str(), image, error)) {
    fprintf(stderr, "briskgen: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  std::string temp = std::string(argv[2]) + ".tmp";
  FILE* out = fopen(temp.c_str(), "wb");
  if (out == nullptr) {
    fprintf(stderr, "briskgen: cannot write %s\n", argv[2]);
    return 1;
  }
  bool ok = fwrite(image.data(), 1, image.size(), out) == image.size();
  ok = fclose(out) == 0 && ok;
  if (!ok || rename(temp.c_str(), argv[2]) != 0) {
    remove(temp.c_str());
    fprintf(stderr, "briskgen: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
