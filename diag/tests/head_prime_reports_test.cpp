// Primes and pipelining: the sieve, decompositions and their text forms,
// and the four reports, compared in full; the EM-register pipeline list of
// chip 135 (register 568, 12 hardware pre-dummies) and of a chip without an
// EM register.
#include <algorithm>

#include "reports_fixture.h"

namespace {

using PrimeReportsTest = ReportsTest;

// Wraps Decompose_primes for comparison. The result is cut to the count it reports, so a prime, or
// a number below 2, gives an empty list and not the number itself.
std::vector<int16_t> Factors_of(int16_t n) {
  int16_t f[kPrimeFactorRoom] = {};
  int16_t count = 0;
  Decompose_primes(n, f, &count);
  return {f, f + count};
}

TEST_F(PrimeReportsTest, SieveAndDecomposition) {
  int16_t primes[16] = {};
  // The limit is exclusive: 29 is the tenth and last prime below 30.
  EXPECT_EQ(Sieve_primes(primes, 30), 10);
  EXPECT_EQ(std::vector<int16_t>(primes, primes + 10), (std::vector<int16_t>{2, 3, 5, 7, 11, 13, 17, 19, 23, 29}));
  // With a null array the sieve only counts. 31 is itself prime but is left out until the limit is
  // 32.
  EXPECT_EQ(Sieve_primes(nullptr, 31), 10) << "below the limit only";
  EXPECT_EQ(Sieve_primes(nullptr, 32), 11);
  for (int16_t limit : {2, 1, 0, -5}) EXPECT_EQ(Sieve_primes(nullptr, limit), 0) << limit;
  EXPECT_EQ(Sieve_primes(nullptr, 32767), 3512);

  struct Case {
    int16_t n;
    std::vector<int16_t> factors;
  };
  const Case cases[] = {
      {360, {2, 2, 2, 3, 3, 5}}, {4, {2, 2}}, {6, {2, 3}}, {1024, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2}},
      {32767, {7, 31, 151}},     {97, {}},    {3, {}},     {2, {}},
      {1, {}},                   {0, {}},     {-12, {}},   {32749, {}},
  };
  // The list covers repeated and distinct factors and both ends of the range: 32767 = 7 x 31 x 151
  // is the largest int16_t, and 32749 the largest prime that fits in one.
  for (const Case& c : cases) EXPECT_EQ(Factors_of(c.n), c.factors) << c.n;

  const int16_t f[] = {2, 2, 3, 5, 5, 5};
  char text[kPrimeTextBytes];
  // Only the first three factors are used. The text starts with a space, and the return value is
  // its length without the terminator: 10 here.
  EXPECT_EQ(Format_prime_product(f, 3, text, sizeof text), 10);
  EXPECT_STREQ(text, " 2 x 2 x 3");
  // Equal factors are joined into a power, and an exponent of 1 is left out: 2, 2, 3, 5, 5, 5
  // gives 2^2, 3 and 5^3.
  EXPECT_EQ(Format_prime_powers(f, 6, text, sizeof text), 14);
  EXPECT_STREQ(text, " 2^2 x 3 x 5^3");
  char small[6];
  // Six bytes hold five characters and the terminator; the return value is the cut length, not the
  // length the full text would have.
  EXPECT_EQ(Format_prime_product(f, 6, small, sizeof small), 5) << "cut to its buffer";
  EXPECT_STREQ(small, " 2 x ");
}

TEST_F(PrimeReportsTest, PrimeNumbersReport) {
  // Each line holds ten primes and ends after the tenth, which is why the two primes below 5 give
  // a line without an end.
  EXPECT_EQ(Write_prime_numbers_report(30), 10);
  EXPECT_EQ(Host_file("@@Prime Numbers.txt"), "     2,     3,     5,     7,    11,    13,    17,    19,    23,    29,\n");
  EXPECT_EQ(Write_prime_numbers_report(5), 2);
  EXPECT_EQ(Host_file("@@Prime Numbers.txt"), "     2,     3,");
  Remove_host_file("@@Prime Numbers.txt");
  // The old report was removed first, so this shows that an empty result makes no file at all.
  EXPECT_EQ(Write_prime_numbers_report(2), 0);
  EXPECT_FALSE(Host_file_exists("@@Prime Numbers.txt"));
  // 230 holds the first 50 primes: a second line end after the 50th.
  EXPECT_EQ(Write_prime_numbers_report(232), 50);
  const std::string s = Host_file("@@Prime Numbers.txt");
  EXPECT_EQ(s.substr(s.size() - 16), "   227,   229,\n\n");
  // 50 primes fill five lines of ten; the extra line end after the 50th makes six.
  EXPECT_EQ(std::count(s.begin(), s.end(), '\n'), 6);
}

TEST_F(PrimeReportsTest, PrimeDecompositionReport) {
  struct Case {
    int16_t n;
    int16_t count;
    const char* text;
  };
  const Case cases[] = {
      {360, 6, "Prime Decomposition of 360 := 2 x 2 x 2 x 3 x 3 x 5"},
      {97, 0, "Prime Decomposition of 97 : is a prime number"},
      {2, 0, "Prime Decomposition of 2 : is a prime number"},
      {3, 0, "Prime Decomposition of 3 : is a prime number"},
      {1, 0, "Prime Decomposition of 1 : is a prime number"},  // below 2 worded as a prime too
      {-8, 0, "Prime Decomposition of -8 : is a prime number"},
  };
  for (const Case& c : cases) {
    // Every case with a count of 0 gets the prime wording, which takes in 1 and -8. Each call
    // rewrites the file, so the whole text can be compared.
    EXPECT_EQ(Write_prime_decomposition_report(c.n), c.count) << c.n;
    EXPECT_EQ(Host_file("@@Prime Decomp.txt"), c.text);
  }
}

TEST_F(PrimeReportsTest, PipelineDecompositionOfMaskSizes) {
  // Gap to Border is the size minus the third argument: 1020 - 1024 = -4. The power of two is
  // marked with ** and printed as 2^10 instead of ten factors.
  const std::string expected = Header("@@Prime Decomp for Pipelining.txt", 80) +
                               "  Mask :                           Gap to\n"
                               "  size := Prime Decomposition      Border\n" +
                               Rule('-', 80) +
                               "  1020 := 2 x 2 x 3 x 5 x 17       |  -4 |\n"
                               "  1021 := 1021 [Prime Number]      |  -3 |\n"
                               "  1022 := 2 x 7 x 73               |  -2 |\n"
                               "  1023 := 3 x 11 x 31              |  -1 |\n"
                               "**1024 := 2^10                     |   0 |\n" +
                               Rule('=', 80);
  // The returned 10 equals the number of prime factors of 1024, the last size; the prime size 7
  // returns 0 further down.
  EXPECT_EQ(Write_pipeline_decomposition_report(1020, 1024, 1024), 10);
  EXPECT_EQ(Host_file("@@Prime Decomp for Pipelining.txt"), expected);
  EXPECT_EQ(Write_pipeline_decomposition_report(1024, 1020, 1024), 10) << "the sizes in either order";
  EXPECT_EQ(Host_file("@@Prime Decomp for Pipelining.txt"), expected);
  EXPECT_EQ(Write_pipeline_decomposition_report(7, 7, 0), 0);
  const std::string one = Host_file("@@Prime Decomp for Pipelining.txt");
  EXPECT_NE(one.find("     7 := 7 [Prime Number]         |   7 |\n"), std::string::npos) << one;
}

TEST_F(PrimeReportsTest, PipelineListOfChip135) {
  // Two sums of the chip agree: 12 hardware pre-dummies + 568 register elements = 580, and 28
  // pre-dummies + 552 pipeline size = 580. The rows of the table share this total.
  const std::string head = Header("@@Prime Decomp List.txt", 80) + "\n   Sensor: " + Display_name(135) +
                           " [135:0x0087]\n\n" +
                           "               |HW PreD|<--- EMSReg (inc Corner & Output regs) -->|\n"
                           "               | = 12  |     = 568                                |\n"
                           "    -----//----+-------+=========+===============//===============+--> ADC\n"
                           "      Active ->|<--- Pre Dmy --->|<------- Pipeline size -------->|\n"
                           "      = 512    |     = 28        |         = 552                  |\n" +
                           "\n" + Rule('=', 80) + "\n" + Rule('-', 80) +
                           "UDPreD  EMSerRg:         Prime Decomposition of EMSReg\n" + Rule('-', 80);
  const std::string tail = Rule('-', 80) +
                           "    * = Original PreDummies\n"
                           "    # = HW PreDummies\n"
                           "   PN = Prime Number\n" +
                           Rule('-', 80) + "\n" +
                           "  [User Defined PreD] > [HWPreD (=12)]:\n"
                           "     Use a part of EMSerial elements as the PreDummy pixels\n\n"
                           "  [User Defined PreD] < [HWPreD (=12)]:\n"
                           "     Use a part of HW PreDummies as the EMSerial elements\n"
                           "     Post Dummies must be >= [HWPreD (=12)] to avoid contamination\n" +
                           "\n" + std::string(80, '=');
  // In each row the two numbers add up to 580, such as 20 + 560. The # marks the row of the 12
  // hardware pre-dummies, where the register size is 568; PN- marks prime sizes, which are listed
  // as themselves.
  const std::string rows_560_to_580 =
      "   20      560 := 2 x 2 x 2 x 2 x 5 x 7\n"
      "   19      561 := 3 x 11 x 17\n"
      "   18      562 := 2 x 281\n"
      "   17  PN- 563 := 563\n"
      "   16      564 := 2 x 2 x 3 x 47\n"
      "   15      565 := 5 x 113\n"
      "   14      566 := 2 x 283\n"
      "   13      567 := 3 x 3 x 3 x 3 x 7\n"
      "  #12      568 := 2 x 2 x 2 x 71\n"
      "   11  PN- 569 := 569\n"
      "   10      570 := 2 x 3 x 5 x 19\n"
      "    9  PN- 571 := 571\n"
      "    8      572 := 2 x 2 x 11 x 13\n"
      "    7      573 := 3 x 191\n"
      "    6      574 := 2 x 7 x 41\n"
      "    5      575 := 5 x 5 x 23\n"
      "    4      576 := 2 x 2 x 2 x 2 x 2 x 2 x 3 x 3\n"
      "    3  PN- 577 := 577\n"
      "    2      578 := 2 x 17 x 17\n"
      "    1      579 := 3 x 193\n"
      "    0      580 := 2 x 2 x 5 x 29\n";
  // 20 is above 12, so the rows start at 20 and count down to 0: 21 rows.
  EXPECT_EQ(Write_pipeline_list_report(135, 20), 0);
  EXPECT_EQ(Host_file("@@Prime Decomp List.txt"), head + rows_560_to_580 + tail);
  // Not above the 12 hardware pre-dummies: the rows run over the chip's 28
  // serial pre-dummies, and the original pre-dummy row (k = 552) is marked.
  EXPECT_EQ(Write_pipeline_list_report(135, 10), 0);
  EXPECT_EQ(Host_file("@@Prime Decomp List.txt"),
            head +
                "  *28      552 := 2 x 2 x 2 x 3 x 23\n"
                "   27      553 := 7 x 79\n"
                "   26      554 := 2 x 277\n"
                "   25      555 := 3 x 5 x 37\n"
                "   24      556 := 2 x 2 x 139\n"
                "   23  PN- 557 := 557\n"
                "   22      558 := 2 x 3 x 3 x 31\n"
                "   21      559 := 13 x 43\n" +
                rows_560_to_580 + tail);
}

TEST_F(PrimeReportsTest, PipelineListOfAChipWithoutEmRegister) {
  // The report is still written, with the header and a note in place of rows; the 9 tells the
  // caller that there was no list.
  EXPECT_EQ(Write_pipeline_list_report(52, 20), 9);
  EXPECT_EQ(Host_file("@@Prime Decomp List.txt"), Header("@@Prime Decomp List.txt", 80) + "\n   Sensor: " +
                                                     Display_name(52) + " [52:0x0034]\n\n" +
                                                     "     ***** CCD does not have the EM port \n" + "\n" +
                                                     std::string(80, '='));
}

TEST_F(PrimeReportsTest, AReportFileThatCannotBeOpened) {
  // A folder in the file's place: the open fails.
  std::system(("mkdir -p '" + folder_ + "/@@Prime Decomp List.txt' '" + folder_ + "/@@Prime Numbers.txt'").c_str());
  // The two reports differ on a failed open: the list returns the error 21, while the prime
  // numbers report returns its count, so that result does not show whether a file was written.
  EXPECT_EQ(Write_pipeline_list_report(135, 20), 21);
  EXPECT_EQ(Write_prime_numbers_report(30), 10) << "the count all the same";
}

}  // namespace
