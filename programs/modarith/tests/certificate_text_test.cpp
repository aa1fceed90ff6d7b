/*
 * Builds primality certificates by hand and compares the French proof text written for them, byte
 * for byte, with literal strings. Small helpers make the leaves and the shared factor lists, and
 * others supply the output lines that recur. A test of a proof by factors or Jacobi sums first
 * asserts that check_certificate accepts the certificate, then renders it through text_of, so the
 * expected wording belongs to a proof that holds. The last test calls write_primality directly,
 * with verdicts that carry a proof and verdicts that do not.
 */
#include "certificate_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using arithmp::Certificate;
using arithmp::Int;
using arithmp::ProofTest;

// A leaf ends the recursion of a proof: it has no factors and rests on the deterministic test
// alone, which the expected texts limit to numbers under 2^64.
Certificate leaf(unsigned long q) {
  return {Int(q), ProofTest::deterministic, 0, {}, {}};
}

// M = 2^89 − 1, n − 1 = 2·3·5·17·23·89·353·397·683·2113·2931542417: the first k primes, each with
// the smallest base that serves (3, or 2 for 89; checked with gp).
Certificate m89(std::size_t k, ProofTest test) {
  // Same order as the table in base_lines; a prime added, moved or removed here must be changed
  // there too. k is not checked against the ten entries, so it must not exceed 10.
  const unsigned long q[] = {2, 3, 5, 17, 23, 89, 353, 397, 683, 2113};
  // The shift is done on an Int because 2^89 does not fit a built-in integer. The test is the
  // caller's choice and must suit k: ten primes give a 58-bit F, enough for F² > n, while eight
  // give 38 bits, enough only for F³ ≥ n.
  Certificate c{(Int(1) << 89) - 1, test, 0, {}, {}};
  // Each entry is a prime, its exponent in F, its base and the certificate of the prime itself.
  for (std::size_t i = 0; i < k; ++i)
    c.factors.push_back({q[i], 1, q[i] == 89 ? 2 : 3, {leaf(q[i])}});
  return c;
}

// The flush comes before s is returned, so that text still held by the writer reaches the string.
std::string text_of(const Certificate& c) {
  std::string s;
  console::Writer out(s);
  explorer::write_certificate(out, c, 80);
  out.flush();
  return s;
}

// The lines of the first k bases of m89, after indent.
std::string base_lines(const std::string& indent, std::size_t k) {
  // Bases as m89 sets them, 2 for q = 89 and 3 elsewhere; k has the same limit of 10.
  const char* const lines[] = {"q = 2 : a = 3",   "q = 3 : a = 3",   "q = 5 : a = 3",
                               "q = 17 : a = 3",  "q = 23 : a = 3",  "q = 89 : a = 2",
                               "q = 353 : a = 3", "q = 397 : a = 3", "q = 683 : a = 3",
                               "q = 2113 : a = 3"};
  std::string s;
  for (std::size_t i = 0; i < k; ++i) s += indent + lines[i] + "\n";
  return s;
}

// Carries no indent of its own because it appears at two depths: the literal placed before it ends
// with the spaces it needs.
const char* const bases_line =
    "pour chaque premier q, une base a avec a^(n−1) ≡ 1 (mod n) et pgcd(a^((n−1)/q) − 1, n) = 1 "
    ":\n";

// n = 2·68·M + 1 = 84179922671405858693140447097 (97 bits) by F = M, base 2, and M in turn by
// ten primes of M − 1 (F = 211141416905068830, 58 bits).
TEST(CertificateText, ATreeOfTwoPocklingtonNodes) {
  // The single factor is itself a 89-bit prime, too large for a leaf, so its entry holds a whole
  // Pocklington certificate. That is what makes the tree two levels deep.
  Certificate n{Int("84179922671405858693140447097"), ProofTest::pocklington, 0, {}, {}};
  n.factors.push_back({(Int(1) << 89) - 1, 1, 2, {m89(10, ProofTest::pocklington)}});
  ASSERT_TRUE(arithmp::check_certificate(n));
  // The inner proof follows the outer conclusion, two spaces deeper. Its ten leaves get no proof
  // of their own but share one closing line; the outer node has no such line, since its only
  // factor is not a leaf.
  const std::string expected =
      std::string(
          "84179922671405858693140447097 est premier, par le test de Pocklington–Lehmer "
          "sur n − 1 = F·R :\n"
          "  F = 618970019642690137449562111 (89 bits), F² > n (97 bits) ;\n  ") +
      bases_line +
      "    q = 618970019642690137449562111 : a = 2\n"
      "  tout facteur premier de n est donc ≡ 1 (mod F), donc > √n : n est premier.\n"
      "  618970019642690137449562111 est premier, par le test de Pocklington–Lehmer sur n − 1 = "
      "F·R :\n"
      "    F = 2 · 3 · 5 · 17 · 23 · 89 · 353 · 397 · 683 · 2113 = 211141416905068830 (58 bits), "
      "F² > n (89 bits) ;\n    " +
      bases_line + base_lines("      ", 10) +
      "    tout facteur premier de n est donc ≡ 1 (mod F), donc > √n : n est premier.\n"
      "    2, 3, 5, 17, 23, 89, 353, 397, 683, 2113 : premiers (test BPSW, déterministe sous "
      "2^64).\n";
  EXPECT_EQ(text_of(n), expected);
}

// F = 2·3·5·17·23·89·353·397 = 146302999770 (38 bits); R = (M − 1)/F = 28917·F + 96609474553,
// and 96609474553² − 4·28917 = 9333390573406754434141, not a square (gp's issquare).
TEST(CertificateText, TheRefinementShowsItsQuadratic) {
  // With eight primes F² is about 2.1·10^22, below n at about 6.2·10^26, so the plain Pocklington
  // bound fails. F³ is about 3.1·10^33, which leaves at most two prime factors to exclude by the
  // quadratic.
  const Certificate c = m89(8, ProofTest::bls);
  ASSERT_TRUE(arithmp::check_certificate(c));
  const std::string expected =
      std::string(
          "618970019642690137449562111 est premier, par le test de "
          "Brillhart–Lehmer–Selfridge sur n − 1 = F·R :\n"
          "  F = 2 · 3 · 5 · 17 · 23 · 89 · 353 · 397 = 146302999770 (38 bits), F³ ≥ n "
          "(89 bits) ;\n  ") +
      bases_line + base_lines("    ", 8) +
      "  tout facteur premier de n est donc ≡ 1 (mod F), et n en a au plus deux ; R = c2·F + c1 "
      "avec c1 = 96609474553, c2 = 28917 : c1² − 4·c2 = 9333390573406754434141 n'est pas un "
      "carré, donc n n'est pas un produit (aF + 1)(bF + 1).\n"
      "  2, 3, 5, 17, 23, 89, 353, 397 : premiers (test BPSW, déterministe sous 2^64).\n";
  EXPECT_EQ(text_of(c), expected);
}

// 2^127 − 1 by n + 1 = 2^127, D = 5 ((5/n) = (2/5) = −1), P = 1, Q = (1 − 5)/4 = −1.
TEST(CertificateText, MorrisonOnNPlusOne) {
  Certificate c{(Int(1) << 127) - 1, ProofTest::morrison, 5, {}, {}};
  // On the n + 1 side the third value of a factor is P, not a base. Q is not stored: the text
  // derives it from P and D.
  c.factors.push_back({2, 127, 1, {leaf(2)}});
  ASSERT_TRUE(arithmp::check_certificate(c));
  EXPECT_EQ(text_of(c),
            "170141183460469231731687303715884105727 est premier, par le test de Morrison sur "
            "n + 1 = F·R :\n"
            "  F = 2^127 = 170141183460469231731687303715884105728 (128 bits), (F − 1)² > n "
            "(127 bits) ; D = 5, (D/n) = −1 ;\n"
            "  pour chaque premier q, une suite de Lucas U(P, Q) de discriminant P² − 4Q = D avec "
            "U_(n+1) ≡ 0 (mod n) et pgcd(U_((n+1)/q), n) = 1 :\n"
            "    q = 2 : P = 1, Q = −1\n"
            "  tout facteur premier de n est donc ≡ ±1 (mod F), donc > √n : n est premier.\n"
            "  2 : premier (test BPSW, déterministe sous 2^64).\n");
}

// n + 1 = 2^4·41·47·911·2161·R for n below, each with P from gp, D = −7, Q = (P² + 7)/4.
std::vector<arithmp::CertifiedFactor> n_plus_1() {
  // P must be odd for P² + 7 to be divisible by 4: P = 15 gives Q = 232/4 = 58, and P = 1 gives Q
  // = 8/4 = 2.
  return {{2, 4, 15, {leaf(2)}},
          {41, 1, 1, {leaf(41)}},
          {47, 1, 1, {leaf(47)}},
          {911, 1, 1, {leaf(911)}},
          {2161, 1, 1, {leaf(2161)}}};
}

// Unlike bases_line, these lines include their indent, so they fit only a certificate written at
// the outermost level.
const char* const n_plus_1_lines =
    "  pour chaque premier q, une suite de Lucas U(P, Q) de discriminant P² − 4Q = D avec "
    "U_(n+1) ≡ 0 (mod n) et pgcd(U_((n+1)/q), n) = 1 :\n"
    "    q = 2 : P = 15, Q = 58\n"
    "    q = 41 : P = 1, Q = 2\n"
    "    q = 47 : P = 1, Q = 2\n"
    "    q = 911 : P = 1, Q = 2\n"
    "    q = 2161 : P = 1, Q = 2\n";

// n = 1228346040264052969001605188751 (100 bits): F1 = 2·3·5^4·853 = 3198750 (22 bits), F2 =
// 2^4·41·47·911·2161 = 60698064272 (36 bits), L = lcm = 97078966545030000 (57 bits); D = −7,
// bases and P from gp, Q = (P² + 7)/4.
TEST(CertificateText, BothSidesTogether) {
  Certificate c{Int("1228346040264052969001605188751"), ProofTest::combined, -7, {}, {}};
  // The n − 1 primes go in factors and the n + 1 primes in plus_factors. Both sides contain 2, so
  // L is F1·F2/2, and the closing list of primes names 2 once.
  c.factors = {
      {2, 1, 3, {leaf(2)}}, {3, 1, 3, {leaf(3)}}, {5, 4, 2, {leaf(5)}}, {853, 1, 2, {leaf(853)}}};
  c.plus_factors = n_plus_1();
  ASSERT_TRUE(arithmp::check_certificate(c));
  EXPECT_EQ(
      text_of(c),
      std::string("1228346040264052969001605188751 est premier, par le test de "
                  "Brillhart–Lehmer–Selfridge sur n − 1 = F1·R1 et n + 1 = F2·R2 ensemble :\n"
                  "  F1 = 2 · 3 · 5^4 · 853 = 3198750 (22 bits), F2 = 2^4 · 41 · 47 · 911 · 2161 "
                  "= 60698064272 (36 bits) ; D = −7, (D/n) = −1 ;\n  ") +
          bases_line +
          "    q = 2 : a = 3\n"
          "    q = 3 : a = 3\n"
          "    q = 5 : a = 2\n"
          "    q = 853 : a = 2\n" +
          n_plus_1_lines +
          "  tout facteur premier de n est donc ≡ 1 (mod F1) et ≡ ±1 (mod F2), soit deux "
          "classes modulo L = ppcm(F1, F2) (57 bits, n en a 100) ; aucun nombre de ces classes "
          "entre 2 et √n ne divise n : n est premier.\n"
          "  2, 3, 5, 853, 41, 47, 911, 2161 : premiers (test BPSW, déterministe sous 2^64).\n");
}

// The same n by n + 1 alone: F = 60698064272 (36 bits), (F − 1)³ > n; R = (n + 1)/F =
// 333404185·F + 41744535521; c1² + 4·c2 = 1742606245865364358181 and (F − c1)² + 4·(c2 + 1) =
// 359236252116317236745, neither a square (gp's issquare).
TEST(CertificateText, TheRefinementOnNPlusOne) {
  // With n + 1 alone its primes go in factors, and plus_factors stays empty. F² is about
  // 3.7·10^21, below n, hence the cubic bound and the two square checks.
  Certificate c{Int("1228346040264052969001605188751"), ProofTest::bls_plus, -7, {}, {}};
  c.factors = n_plus_1();
  ASSERT_TRUE(arithmp::check_certificate(c));
  EXPECT_EQ(
      text_of(c),
      std::string(
          "1228346040264052969001605188751 est premier, par le test de "
          "Brillhart–Lehmer–Selfridge sur n + 1 = F·R :\n"
          "  F = 2^4 · 41 · 47 · 911 · 2161 = 60698064272 (36 bits), (F − 1)³ > n (100 bits) ; "
          "D = −7, (D/n) = −1 ;\n") +
          n_plus_1_lines +
          "  tout facteur premier de n est donc ≡ ±1 (mod F), et n en a au plus deux ; R = c2·F "
          "+ c1 avec c1 = 41744535521, c2 = 333404185 : ni c1² + 4·c2 = 1742606245865364358181 "
          "ni (F − c1)² + 4·(c2 + 1) = 359236252116317236745 n'est un carré, donc n n'est pas un "
          "produit (aF ± 1)(bF ∓ 1).\n"
          "  2, 41, 47, 911, 2161 : premiers (test BPSW, déterministe sous 2^64).\n");
}

// M = 2^89 − 1 by t = 180: q − 1 | 180 for q = 2, 3, 5, 7, 11, 13, 19, 31, 37, 61, 181, so
// e(180) = 2·2^3·3^3·5^2·7·11·13·19·31·37·61·181 = 2601256998740400 (52 bits), and the p^k of
// each q − 1 give 21 pairs.
TEST(CertificateText, AprclWithItsParametersAndItsLastStep) {
  Certificate c{(Int(1) << 89) - 1, ProofTest::aprcl, 0, {}, {}, {}};
  // In order: t, s, the odd primes q, the number of Jacobi sum tests and the extra primes. The
  // prime 2 divides s but is left out of the list. The 21 counts the distinct primes dividing each
  // q − 1: one for 3 and 5, two for 7, 11, 13, 19 and 37, three for 31, 61 and 181.
  c.aprcl = {180, Int("2601256998740400"), {3, 5, 7, 11, 13, 19, 31, 37, 61, 181}, 21, {}};
  ASSERT_TRUE(arithmp::check_certificate(c));
  // Head and tail are shared by both expectations below; only the line on the tests and the l_p
  // conditions differs.
  const std::string head =
      "618970019642690137449562111 est premier, par le test APR-CL (sommes de Jacobi) :\n"
      "  t = 180, s = e(t) = 2601256998740400 (52 bits), s² > n (89 bits) ;\n"
      "  10 nombres premiers impairs q avec q − 1 | t : 3, 5, 7, 11, 13, 19, 31, 37, 61, 181 ;\n";
  const std::string tail =
      "  tout facteur premier de n est donc ≡ n^i (mod s) pour un i < t ; dernière étape : "
      "aucun des r_i ≡ n^i (mod s), 0 < i < t, ne divise n : n est premier.\n";
  EXPECT_EQ(text_of(c), head +
                            "  21 tests de sommes de Jacobi, toutes les conditions vérifiées ; les "
                            "conditions l_p toutes satisfaites ;\n" +
                            tail);
  // An l_p settled beyond s: its primes are named.
  c.aprcl.jacobi_tests = 23;
  // Neither 66 nor 70 divides 180, so these primes lie outside the list of q and must be named
  // apart. The altered certificate goes only to the writer, so this part fixes the wording, not a
  // proof.
  c.aprcl.extra_primes = {67, 71};
  EXPECT_EQ(text_of(c), head +
                            "  23 tests de sommes de Jacobi, toutes les conditions vérifiées ; les "
                            "conditions l_p satisfaites avec les premiers supplémentaires q = 67, "
                            "71 ;\n" +
                            tail);
}

// The verdicts are supplied by hand and the writer reports them as given: 2^127 − 1 is announced
// as only probably prime although an earlier test proves it. The three calls append to one string,
// so their order is that of the expected text.
TEST(CertificateText, ProbableCompositeAndLeaf) {
  const Int m127 = (Int(1) << 127) - 1;
  std::string s;
  console::Writer out(s);
  // The final 2 indents the text by two spaces; the calls without it start at the margin.
  explorer::write_primality(out, m127, {arithmp::Primality::probable, {}}, 80, 2);
  explorer::write_primality(out, m127 + 2, {arithmp::Primality::composite, {}}, 80);
  explorer::write_primality(out, 97, {arithmp::Primality::proved, leaf(97)}, 80);
  out.flush();
  EXPECT_EQ(s,
            "  170141183460469231731687303715884105727 est probablement premier (BPSW) : aucune "
            "preuve trouvée dans le temps imparti. Le test BPSW (pseudo-premier fort en base 2 et "
            "pseudo-premier de Lucas fort) n'a aucun contre-exemple connu, mais au-delà de 2^64 ce "
            "n'est pas une preuve.\n"
            "170141183460469231731687303715884105729 est composé.\n"
            "97 est premier (test BPSW, déterministe sous 2^64).\n");
}

}  // namespace
