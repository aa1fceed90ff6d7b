/*
 * Checks the text that console::Writer produces and how it behaves when its destination
 * misbehaves, then console::finish and console::french_error. Text given to a writer stays in its
 * buffer until a flush passes it to a string, a callable or a descriptor, so the tests write,
 * flush, then compare. Number formats are mostly held against snprintf. Tests that change limits,
 * signals or standard streams do so in a forked child, which reports through its exit status.
 * Wherever a reader waits for the end of a pipe, each copy of the write end has to be closed
 * first.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "console.hpp"
#include "temp_file.hpp"

namespace {

// The value's type has to match the conversion in format, since it goes through varargs. 512 bytes
// hold the longest text asked for here: 1e308 as %7.3f takes 309 digits, a point and 3 decimals,
// 313 characters.
std::string printf_text(const char* format, auto value) {
  char buf[512];
  std::snprintf(buf, sizeof buf, format, value);
  return buf;
}

TEST(Writer, IntegersAsPercentD) {
  // 9 and 10, 99 and 100 straddle a change in the number of digits. INT_MIN has a magnitude that
  // does not fit in an int, so negating it as an int would overflow.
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
    // The same 64 bits go through three overloads: 18446744073709551615 reads as -1 once signed.
    // The middle value is expected to equal v, which holds only where unsigned long has 64 bits.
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
  // printf has no standard conversion for 128 bits, so the expected texts are written out. The
  // cases sit on both sides of 2^64, where a value stops fitting in one 64-bit word, and end at
  // 2^128 - 1.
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
      // A precision of zero prints no digits for the value 0: width 3 gives three spaces, and
      // width 0 an empty text. Other values are right-aligned and not cut: 7 in width 3 is "  7",
      // 12345 stays whole.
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
  // 0.0005 and 0.0015 look like ties but have no exact binary form, so the last digit depends on
  // the stored double. The large values overrun the width of 7 and must still come out in full.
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
  // line adds its newline even when the text already ends with one, so this call gives two and the
  // one before it gives one: three in a row.
  w.line("\n");
  w << "moiti\xc3\xa9";
  EXPECT_EQ(text, "") << "nothing reaches the destination before flush";
  w.flush();
  EXPECT_EQ(text, "ab c 5\n\n\nmoiti\xc3\xa9");
  w.flush();
  EXPECT_EQ(text, "ab c 5\n\n\nmoiti\xc3\xa9") << "a flush sends each text once";
  EXPECT_TRUE(w.ok());
}

TEST(Writer, ASinkGetsEachFlushOnceAndNothingElse) {
  std::vector<std::string> flushed;
  // The sink copies the text into a string of its own, so the view need only be valid during the
  // call.
  console::Writer w([&flushed](std::string_view text) { flushed.emplace_back(text); });
  w << "un\nde";
  EXPECT_TRUE(flushed.empty()) << "nothing reaches the sink before flush";
  w.flush();
  w << "ux\n";
  w.flush();
  w.close();  // no descriptor: nothing to close, and the writer stays usable
  w << "fin";
  w.flush();
  EXPECT_EQ(flushed, (std::vector<std::string>{"un\nde", "ux\n", "fin"}));
  EXPECT_TRUE(w.ok());
}

TEST(Writer, DropUnfinishedLineKeepsWholeLinesOnly) {
  std::string text;
  console::Writer w(text);
  w << "un\ndeux\ntro";
  w.drop_unfinished_line();
  w << "fin\n";
  w.flush();
  EXPECT_EQ(text, "un\ndeux\nfin\n");
  w << "sans fin";
  // With no newline left in the buffer, the whole of it is the unfinished line.
  w.drop_unfinished_line();
  w.flush();
  EXPECT_EQ(text, "un\ndeux\nfin\n") << "only text not yet flushed is dropped";
}

TEST(Writer, FlushLinesHandsOverWholeLinesAndKeepsTheRest) {
  std::vector<std::string> flushed;
  console::Writer w([&](std::string_view text) { flushed.emplace_back(text); });
  w << "sans fin";
  w.flush_lines();
  EXPECT_TRUE(flushed.empty()) << "no whole line yet";
  w << "\ndeux\ntro";
  // The buffer holds "sans fin\ndeux\ntro": the sink gets everything up to the last newline in one
  // call, and "tro" stays to be joined by "is".
  w.flush_lines();
  w << "is";
  w.drop_unfinished_line();
  w << "fin\n";
  w.flush();
  EXPECT_EQ(flushed, (std::vector<std::string>{"sans fin\ndeux\n", "fin\n"}))
      << "the unfinished line stays buffered, and can still be dropped";
}

TEST(Writer, FailedWriteIsRemembered) {
  // /dev/full opens normally but refuses every write with ENOSPC.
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
  // The number must still be unused when the flush comes: a descriptor opened in between could
  // take it over and the write would succeed.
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
  // The changing letters make a lost, repeated or misplaced piece show up in the comparison.
  for (std::size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>('a' + i % 26);
  std::string got;
  {
    console::Writer w(fds[1]);
    w << big;
    // A pipe takes the text in pieces; read it from a second process.
    pid_t pid = fork();
    if (pid == 0) {
      // While the child holds a write end of its own, its read would not see the end of the text.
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
    // This has to come before waitpid: the child exits only at the end of the pipe, so the two
    // would otherwise wait for each other.
    close(fds[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
}

// Runs body in a child process and returns its exit status (-1 when it did not exit).
template <class Body>
int in_child(Body body) {
  pid_t pid = fork();
  // _exit keeps the child from returning into the test runner and running its exit handlers. Only
  // the low 8 bits of the result reach the parent.
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Writer, ShortWriteIsFollowedByTheRestOrItsFailure) {
  // A file-size limit cuts a write short; the next write for the rest fails with EFBIG.
  struct Case {
    long limit;
    bool ok;
  };
  // The child writes 3000 then 2000 bytes. Limit 1000 cuts the first flush; 4999 lets it through
  // and stops the second one byte short; 5000 takes everything.
  for (Case c : {Case{1000, false}, Case{4999, false}, Case{5000, true}}) {
    SCOPED_TRACE(c.limit);
    modarith_testing::TempFile file;
    const int fd = file.fd();
    ASSERT_GE(fd, 0);
    int status = in_child([&] {
      // By default SIGXFSZ kills the process; ignored, it lets write fail with EFBIG instead.
      signal(SIGXFSZ, SIG_IGN);
      rlimit limit{static_cast<rlim_t>(c.limit), static_cast<rlim_t>(c.limit)};
      setrlimit(RLIMIT_FSIZE, &limit);
      console::Writer w(fd);
      w << std::string(3000, 'a');
      w.flush();
      w << std::string(2000, 'b');
      w.flush();
      // A failed expectation in the child would not be counted by the parent, so each kind of
      // failure has its own exit status.
      if (w.ok() != c.ok) return 1;
      return w.ok() || w.error() == EFBIG ? 0 : 2;
    });
    EXPECT_EQ(status, 0);
    struct stat st {};
    fstat(fd, &st);
    EXPECT_EQ(st.st_size, c.limit) << "every byte the file could take was written";
  }
}

TEST(Writer, NonBlockingPipeReadSlowlyGetsEveryByte) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // A full pipe now makes write fail with EAGAIN instead of blocking, and the writer has to carry
  // on from there. The read end keeps its own flags, so the reader still blocks.
  fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK);
  std::string big(1 << 20, 'x');
  for (std::size_t i = 0; i < big.size(); i += 5) big[i] = static_cast<char>('a' + i % 26);
  pid_t reader = fork();
  if (reader == 0) {
    close(fds[1]);
    std::string seen;
    char buf[8192];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) {
      seen.append(buf, static_cast<size_t>(n));
      // The pause keeps the reader behind the writer: at 8192 bytes a read, the text takes at
      // least 128 reads.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    _exit(seen == big ? 0 : 1);
  }
  close(fds[0]);
  {
    console::Writer w(fds[1]);
    w << big;
    w.flush();
    EXPECT_TRUE(w.ok()) << std::strerror(w.error());
    // This closes the last write end, which lets the reader finish before waitpid.
    w.close();
    EXPECT_TRUE(w.ok());
  }
  int status = 0;
  waitpid(reader, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the reader saw other bytes";
}

TEST(Writer, FinishClosesStandardOutputAndCountsAFailedClose) {
  // Written, closed: the reader sees the end while the process is still there.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  int release[2];
  ASSERT_EQ(pipe(release), 0);
  pid_t pid = fork();
  if (pid == 0) {
    // Once the originals are closed, descriptor 1 is the child's only write end, so the parent
    // sees the end of the text as soon as finish closes it.
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    close(release[1]);
    console::out() << "fin";
    int status = console::finish();
    char byte;
    (void)!read(release[0], &byte, 1);  // stays until the parent has read to the end
    _exit(status == 0 && fcntl(1, F_GETFD) == -1 ? 0 : 1);
  }
  close(fds[1]);
  close(release[0]);
  std::string seen;
  char buf[64];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
    seen.append(buf, static_cast<size_t>(n));
  EXPECT_EQ(seen, "fin");
  // Closing the last write end of release ends the child's read and lets it exit.
  close(release[1]);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  // Nothing to write, but a close that fails: one line on standard error and status 1.
  int err[2];
  ASSERT_EQ(pipe(err), 0);
  // in_child waits for the exit before anything is read, which works because one short line fits
  // in the pipe's buffer.
  status = in_child([&] {
    dup2(err[1], 2);
    close(err[0]);
    // With descriptor 1 already closed, closing it again in finish fails with EBADF, the error
    // named in the expected line.
    close(1);
    return console::finish();
  });
  close(err[1]);
  seen.clear();
  for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;)
    seen.append(buf, static_cast<size_t>(n));
  close(err[0]);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(seen,
            std::string(program_invocation_short_name) +
                ": erreur d'écriture sur la sortie standard (descripteur de fichier invalide)\n");
}

TEST(FrenchError, TheErrorsAUserMeetsInFrenchOthersWithTheSystemsText) {
  const std::pair<int, const char*> cases[] = {
      {ENOSPC, "plus de place sur le périphérique"},
      {EPIPE, "tube fermé par son lecteur"},
      {EIO, "erreur d'entrée-sortie"},
      {EACCES, "permission refusée"},
      {EISDIR, "c'est un répertoire"},
      {ENOMEM, "mémoire insuffisante"},
      {EAGAIN, "ressource momentanément indisponible"},
      {EWOULDBLOCK, "ressource momentanément indisponible"},
      {EFBIG, "fichier trop gros"},
      {EBADF, "descripteur de fichier invalide"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(console::french_error(error), text) << error;
  // EPROTO stands for the errors without a French text: these show their number and what strerror
  // says.
  EXPECT_EQ(console::french_error(EPROTO),
            "erreur système " + std::to_string(EPROTO) + " : " + std::strerror(EPROTO));
}

}  // namespace
