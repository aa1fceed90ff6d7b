#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>

#include "console.hpp"

namespace {

std::string printf_text(const char* format, auto value) {
  char buf[512];
  std::snprintf(buf, sizeof buf, format, value);
  return buf;
}

TEST(Writer, IntegersAsPercentD) {
  for (int v : {0, 1, -1, 9, 10, 99, 100, 12345, -12345, INT_MAX, INT_MIN}) {
    std::string text;
    console::Writer w(text);
    w << v;
    w.flush();
    EXPECT_EQ(text, printf_text("%d", v));
  }
}

TEST(Writer, WideIntegersInDecimal) {
  const unsigned long long big[] = {0,
                                    9,
                                    10,
                                    4294967295ULL,
                                    4294967296ULL,
                                    9223372036854775807ULL,
                                    9223372036854775808ULL,
                                    18446744073709551615ULL};
  for (unsigned long long v : big) {
    std::string text;
    console::Writer w(text);
    w << v << ' ' << static_cast<unsigned long>(v) << ' ' << static_cast<long long>(v);
    w.flush();
    EXPECT_EQ(text, printf_text("%llu", v) + " " + printf_text("%llu", v) + " " +
                        printf_text("%lld", static_cast<long long>(v)));
  }
  for (unsigned v : {0U, 1U, 4294967295U}) {
    std::string text;
    console::Writer w(text);
    w << v;
    w.flush();
    EXPECT_EQ(text, printf_text("%u", v));
  }
}

TEST(Writer, U128InDecimal) {
  const console::uint128 two64 = static_cast<console::uint128>(1) << 64;
  const struct {
    console::uint128 value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {7, "7"},
      {two64 - 1, "18446744073709551615"},
      {two64, "18446744073709551616"},
      {two64 * 1000 + 5, "18446744073709551616005"},
      {~static_cast<console::uint128>(0), "340282366920938463463374607431768211455"},
  };
  for (const auto& c : cases) {
    std::string text;
    console::Writer w(text);
    w.u128(c.value);
    w.flush();
    EXPECT_EQ(text, c.text);
  }
}

TEST(Writer, PaddedAsPercentWidthDotD) {
  for (int width : {0, 1, 3, 4, 12}) {
    for (int v : {0, 1, -1, 7, 21, 67, 167, 999, 1000, 12345, -123, INT_MIN}) {
      std::string text;
      console::Writer w(text);
      w.padded(v, width);
      w.flush();
      std::string format = "%" + std::to_string(width) + ".d";
      EXPECT_EQ(text, printf_text(format.c_str(), v)) << format << " of " << v;
    }
  }
}

TEST(Writer, FixedAsPercentWidthDotPrecisionF) {
  for (int k = 0; k <= 168; ++k) {
    std::string text;
    console::Writer w(text);
    double v = k / 168.0;
    w.fixed(v, 7, 3);
    w.flush();
    EXPECT_EQ(text, printf_text("%7.3f", v)) << k << "/168";
  }
  for (double v : {0.0, -0.5, 0.0005, 0.0015, 2.5, 123456789.125, -1e300, 1e308}) {
    std::string text;
    console::Writer w(text);
    w.fixed(v, 7, 3);
    w.flush();
    EXPECT_EQ(text, printf_text("%7.3f", v)) << v;
  }
}

TEST(Writer, TextLinesAndCharactersInOrder) {
  std::string text;
  console::Writer w(text);
  w << "a" << 'b' << std::string_view(" c ") << 5;
  w.line("");
  w.line("\n");
  w << "moiti\xc3\xa9";
  EXPECT_EQ(text, "") << "nothing reaches the destination before flush";
  w.flush();
  EXPECT_EQ(text, "ab c 5\n\n\nmoiti\xc3\xa9");
  w.flush();
  EXPECT_EQ(text, "ab c 5\n\n\nmoiti\xc3\xa9") << "a flush sends each text once";
  EXPECT_TRUE(w.ok());
}

TEST(Writer, FailedWriteIsRemembered) {
  int fd = open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  console::Writer w(fd);
  w << "perdu";
  w.flush();
  EXPECT_FALSE(w.ok());
  EXPECT_EQ(w.error(), ENOSPC);
  close(fd);
}

TEST(Writer, ClosedDescriptorFails) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  close(fds[1]);
  console::Writer w(fds[1]);
  w << "x";
  w.flush();
  EXPECT_FALSE(w.ok());
  EXPECT_EQ(w.error(), EBADF);
}

TEST(Writer, LargeTextArrivesWhole) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string big(1 << 20, 'x');
  for (std::size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>('a' + i % 26);
  std::string got;
  {
    console::Writer w(fds[1]);
    w << big;
    // A pipe takes the text in pieces; read it from a second process.
    pid_t pid = fork();
    if (pid == 0) {
      close(fds[1]);
      std::string seen;
      char buf[65536];
      ssize_t n;
      while ((n = read(fds[0], buf, sizeof buf)) > 0) seen.append(buf, static_cast<size_t>(n));
      _exit(seen == big ? 0 : 1);
    }
    close(fds[0]);
    w.flush();
    EXPECT_TRUE(w.ok());
    close(fds[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
}

}  // namespace
