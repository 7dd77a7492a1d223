// The request fuzzer's seed corpus, replayed: every input runs clean.
#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
void kvwdm2k_fuzz_teardown();

namespace {

TEST(FuzzCorpus, EveryInputRunsClean) {
  std::vector<std::string> files;
  if (DIR* d = opendir(KVWDM2K_FUZZ_CORPUS)) {
    // Names starting with a dot are skipped, which covers the directory's own "." and "..".
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') files.push_back(std::string(KVWDM2K_FUZZ_CORPUS) + "/" + e->d_name);
    closedir(d);
  }
  // A missing or empty corpus fails here instead of passing with nothing replayed.
  ASSERT_FALSE(files.empty());
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SCOPED_TRACE(f);
    EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
  }
  // Called once after the last input, so all inputs run before any teardown.
  kvwdm2k_fuzz_teardown();
}

}  // namespace
