/*
 * Runs the discrete-logarithm solvers with an observer that writes their steps as French text,
 * then reads that text back and recomputes its figures. An observer made over a console::Writer is
 * lent to the solver by pointer; the solver reports each step to it, and the text lands in a
 * string that is split into lines. The order is fixed: create the writer and the observer, run,
 * flush, and only then read the string. The same pattern serves the 64-bit solver and the GMP one,
 * while the last test goes through the dlog command and compares with gp.
 */
#include "index_calculus_text.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "explorer_run.hpp"
#include "gp.hpp"
#include "trial_division.hpp"

namespace {

using arith64::u64;
using Failure = arith64::IndexCalculusSteps::Failure;

// __extension__ lets the compiler accept the non-standard 128-bit type without a warning in
// pedantic builds.
__extension__ typedef unsigned __int128 u128;

// The product is widened before the remainder is taken: two 64-bit factors can need 128 bits, and
// a product cut to 64 would give a wrong residue. n must not be 0.
u64 mul(u64 a, u64 b, u64 n) {
  return static_cast<u64>(static_cast<u128>(a) * b % n);
}
// Square-and-multiply from the lowest bit of e. For 4^5 mod 7, e = 101 in binary: r = 4, a goes 4,
// 2, 4, then r = 4 · 4 mod 7 = 2. An exponent of 0 returns 1.
u64 power(u64 a, u64 e, u64 n) {
  u64 r = 1;
  for (; e != 0; e >>= 1, a = mul(a, a, n)) {
    if (e & 1) r = mul(r, a, n);
  }
  return r;
}

// n's factorisation as the text writes it, by trial division.
std::string factor_text(u64 n) {
  std::string s;
  for (u64 d = 2; n > 1; ++d) {
    // Once d² exceeds what is left of n, that rest is prime, so d jumps to it and the loop ends
    // after this pass. For 12, d = 2 leaves 3, then 9 > 3 sets d = 3, giving "2^2 · 3". For n = 1
    // the result is empty.
    if (d * d > n) d = n;
    unsigned e = 0;
    for (; n % d == 0; n /= d) ++e;
    // A composite d always ends here, since its prime factors have already been divided out of n.
    if (e == 0) continue;
    if (!s.empty()) s += " · ";
    s += std::to_string(d);
    if (e > 1) s += "^" + std::to_string(e);
  }
  return s;
}

// getline drops the line ends and adds no empty line after a final newline, so the size of the
// result is the number of lines written. The tests rely on this when they check exact counts.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// When s is shorter than prefix, compare sees a shorter piece and returns non-zero, so the answer
// is false and nothing is read out of range.
bool starts_with(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// u/v written after a power: " ≡ u/v, u = …, v = …" when power·v ≡ u, " ≡ −u/v, …" when
// power·v ≡ −u, checked by trial division.
void expect_fraction(const std::string& rest, u64 power_value, u64 p) {
  // The minus sign of the text is the character "−", not the ASCII hyphen, so %llu cannot read it:
  // it has to stand in the format itself.
  const bool negative = rest.starts_with(" ≡ −");
  unsigned long long u = 0, v = 0;
  ASSERT_EQ(std::sscanf(rest.c_str(), negative ? " ≡ −%llu/%llu" : " ≡ %llu/%llu", &u, &v), 2)
      << rest;
  // The fraction is checked without an inverse, by multiplying back. Modulo 23, 7 · 3 = 21 ≡ −2,
  // so 7 would be written " ≡ −2/3" and uv must equal 23 − 2.
  const u64 uv = mul(power_value, v, p);
  EXPECT_EQ(uv, negative ? p - u : u) << rest;
  // The whole tail is rebuilt and compared, so a wrong factor, a wrong order or stray text at the
  // end of the line fails too. A u or v equal to 1 has no factorisation to show.
  std::string expected = (negative ? " ≡ −" : " ≡ ") + std::to_string(u) + "/" + std::to_string(v);
  if (u > 1) expected += ", " + std::to_string(u) + " = " + factor_text(u);
  if (v > 1) expected += ", " + std::to_string(v) + " = " + factor_text(v);
  EXPECT_EQ(rest, expected);
}

// 4 has order q = 500000003 modulo the safe prime 10^9 + 7, and log_4 9 = 385273928 (gp's
// znlog). Every figure of the text is checked by arithmetic of its own.
TEST(IndexCalculusText, EveryStepOfOneRun) {
  // p = 2q + 1, so the cofactor c = (p − 1)/q is 2. Both 4 = 2² and 9 = 3² are squares, which puts
  // them in the subgroup of order q, where a logarithm of 9 in base 4 exists.
  const u64 p = 1000000007, q = 500000003, gamma = 4, delta = 9;
  std::string text;
  console::Writer out(text);
  const auto steps = explorer::index_calculus_text(out);
  // steps stays the owner and only lends its pointer, so it has to outlive this call.
  const auto x = arith64::index_calculus_log(p, q, gamma, delta, {}, steps.get());
  out.flush();
  ASSERT_EQ(x, std::optional<u64>(385273928));
  EXPECT_EQ(text.find('\r'), std::string::npos) << "progress belongs on a terminal only";
  // "FAUX" is the mark that the observer adds to a failed check, as AFailedCheckIsMarked shows, so
  // a clean run must not contain it.
  EXPECT_EQ(text.find("FAUX"), std::string::npos);
  const auto lines = lines_of(text);
  // The fixed indices below need these lines to exist; the exact number is checked further down,
  // once the count of logarithms shown is known.
  ASSERT_GE(lines.size(), 13u) << text;
  EXPECT_EQ(lines[0],
            "      calcul d'indice dans F_p, p = 1000000007 ; q = 500000003, c = (p − 1)/q = 2");
  EXPECT_EQ(lines[1],
            "        logarithmes modulo q des parties d'ordre q (x ↦ x^c), en base γ^c : "
            "log γ = 1, log δ = d");

  unsigned long long size = 0, bound = 0;
  ASSERT_EQ(
      std::sscanf(lines[2].c_str(), "      base de facteurs : les %llu nombres premiers ≤ B = %llu",
                  &size, &bound),
      2)
      << lines[2];
  unsigned long long primes = 0;
  // Counts the primes up to the printed B independently of the solver's own base, since the size
  // and the bound must describe the same set.
  for (u64 n = 2; n <= bound; ++n) primes += modarith_testing::is_prime(static_cast<int>(n));
  EXPECT_EQ(size, primes);
  // 2^29 < 10^9 + 7 < 2^30 gives 30 bits, and √p ≈ 31623 lies between 2^14 and 2^15, hence 15 bits
  // for u and v.
  EXPECT_NE(lines[2].find("choisi pour p de 30 bits (u et v de 15 bits environ)"),
            std::string::npos);
  EXPECT_TRUE(starts_with(lines[3], "      relations γ^k ≡ ±u/v (mod p), u et v < √p"));

  unsigned long long k = 0, z = 0;
  ASSERT_EQ(std::sscanf(lines[4].c_str(), "        première : γ^%llu ≡ %llu", &k, &z), 2);
  EXPECT_EQ(power(gamma, k, p), z);
  // The head is written again from the parsed numbers so that its length in bytes, accents and
  // symbols included, tells where the fraction starts.
  const std::string head = "        première : γ^" + std::to_string(k) + " ≡ " + std::to_string(z);
  expect_fraction(lines[4].substr(head.size()), z, p);

  unsigned long long partial = 0, large = 0, combined = 0;
  ASSERT_EQ(std::sscanf(lines[5].c_str(),
                        "        grands premiers : %llu relations partielles (un seul facteur "
                        "premier entre B et %llu), %llu combinées",
                        &partial, &large, &combined),
            3)
      << lines[5];
  EXPECT_EQ(large, 32 * bound);
  EXPECT_GE(partial, combined);
  // Without this, a run in which no partial relations were ever joined would pass and leave that
  // path untested.
  EXPECT_GT(combined, 0u);

  unsigned long long found = 0, target = 0, tried = 0;
  ASSERT_EQ(std::sscanf(lines[6].c_str(),
                        "        %llu relations (il en fallait %llu) parmi %llu puissances", &found,
                        &target, &tried),
            3)
      << lines[6];
  EXPECT_GE(found, target);
  // The base has one unknown per prime, so fewer relations than primes could not settle the
  // system.
  EXPECT_GE(target, size);
  EXPECT_GE(tried, found);

  unsigned long long rows = 0, columns = 0;
  ASSERT_EQ(std::sscanf(lines[7].c_str(), "      élimination modulo q : %llu équations, %llu",
                        &rows, &columns),
            2);
  EXPECT_EQ(rows, found);
  EXPECT_EQ(columns, size);
  EXPECT_TRUE(starts_with(lines[8], "        creuse : "));
  EXPECT_TRUE(starts_with(lines[9], "        dense : le système restant, "));
  // There are more equations than needed; the surplus ones must cancel completely, otherwise the
  // system would contradict itself.
  EXPECT_NE(lines[10].find("réduites à 0 ≡ 0"), std::string::npos) << lines[10];

  // The checked logarithms: l^2 ≡ 16^log l (mod p).
  std::size_t i = 11;
  ASSERT_EQ(lines[i++],
            "      logarithmes de la base vérifiés par l^c ≡ (γ^c)^(log l) (mod p), pour les plus "
            "petits l, puis quelques-uns pris au hasard :");
  std::size_t checked = 0;
  unsigned long long last = 0;
  for (unsigned long long l, log;
       i < lines.size() && std::sscanf(lines[i].c_str(), "        log %llu = %llu", &l, &log) == 2;
       ++i, ++checked) {
    // Squaring, that is raising to c, sends l into the subgroup of order q even when l itself lies
    // outside it, and γ^c = 4² = 16 is the base there.
    EXPECT_EQ(power(l, 2, p), power(16, log, p)) << lines[i];
    EXPECT_GT(l, last) << "in increasing order: " << lines[i];
    last = l;
  }
  EXPECT_GE(checked, 5u);

  // Exactly three lines must follow the last logarithm: the heading, the relation for δ and the
  // conclusion. The loop above stopped on the first of them.
  ASSERT_EQ(lines.size(), i + 3) << text;
  EXPECT_TRUE(starts_with(lines[i], "      logarithme individuel : δ·γ^k friable au "));
  unsigned long long j = 0, w = 0;
  ASSERT_EQ(std::sscanf(lines[i + 1].c_str(), "        δ·γ^%llu ≡ %llu", &j, &w), 2);
  EXPECT_EQ(mul(delta, power(gamma, j, p), p), w);
  const std::string head2 = "        δ·γ^" + std::to_string(j) + " ≡ " + std::to_string(w);
  expect_fraction(lines[i + 1].substr(head2.size()), w, p);
  // From δ·γ^j ≡ ±u/v, taking logarithms gives d + j ≡ log u − log v. The sign drops out because
  // (−1)^c = 1 for c = 2.
  EXPECT_EQ(lines[i + 2],
            "        d ≡ log u − log v − " + std::to_string(j) + " ≡ 385273928 (mod q)");
}

TEST(IndexCalculusText, WhyItGaveUp) {
  const struct {
    Failure why;
    const char* line;
  } cases[] = {
      {Failure::too_few_relations, "trop peu de relations"},
      {Failure::inconsistent_system, "système contradictoire"},
      {Failure::wrong_base_log, "un logarithme de la base est faux"},
      {Failure::no_smooth_value, "aucun δ·γ^k friable sur les logarithmes connus"},
      {Failure::wrong_individual_log, "γ^d ≢ δ"},
  };
  for (const auto& c : cases) {
    std::string text;
    console::Writer out(text);
    // Each case gets a fresh writer and observer, and giving up is the first event reported. The
    // expected text is therefore the entire output, with no heading before it.
    explorer::index_calculus_text(out)->on_give_up(c.why);
    out.flush();
    EXPECT_EQ(text, std::string("      calcul d'indice abandonné : ") + c.line + "\n");
  }
}

// A false check is marked, so a fault shows rather than passes.
TEST(IndexCalculusText, AFailedCheckIsMarked) {
  std::string text;
  console::Writer out(text);
  const auto steps = explorer::index_calculus_text(out);
  // The verdict is the caller's third argument and the observer only prints it, so 17 and 18 need
  // not be real logarithms. Two calls also show that the heading is written once, before the first
  // entry.
  steps->on_base_log_checked(2, 17, true);
  steps->on_base_log_checked(3, 18, false);
  out.flush();
  EXPECT_EQ(text,
            "      logarithmes de la base vérifiés par l^c ≡ (γ^c)^(log l) (mod p), pour les plus "
            "petits l, puis quelques-uns pris au hasard :\n"
            "        log 2 = 17\n"
            "        log 3 = 18 *** FAUX ***\n");
}

// Beyond 2^64: the linear sieve's run modulo the safe prime p = 2q + 1 below, each figure
// checked by arithmetic of its own (GMP's powers and trial division).
mpz_class pow_mp(const mpz_class& a, const mpz_class& e, const mpz_class& m) {
  // GMP's C++ classes have no modular power, hence the C call. With a positive m the result lies
  // in [0, m), so callers can compare it directly with ==.
  mpz_class r;
  mpz_powm(r.get_mpz_t(), a.get_mpz_t(), e.get_mpz_t(), m.get_mpz_t());
  return r;
}

// "2^3 · 5" back to its value.
mpz_class product_of(const std::string& text) {
  mpz_class n = 1;
  std::istringstream in(text);
  for (std::string piece; in >> piece;) {
    if (piece == "·") continue;
    // Without a "^", hat is npos: substr then takes the whole piece and the exponent is 1. "2^3 ·
    // 5" is read as 2^3, the dot and 5, giving 8 · 5 = 40.
    const std::size_t hat = piece.find('^');
    const unsigned long l = std::stoul(piece.substr(0, hat));
    // Multiplying back alone would accept a composite such as 4 in place of 2^2, so each base is
    // also required to be prime.
    EXPECT_TRUE(modarith_testing::is_prime(static_cast<int>(l))) << text;
    const unsigned long e = hat == std::string::npos ? 1 : std::stoul(piece.substr(hat + 1));
    for (unsigned long i = 0; i < e; ++i) n *= l;
  }
  return n;
}

TEST(IndexCalculusText, EveryStepBeyond64Bits) {
  const mpz_class p("34898372353766185703"), q("17449186176883092851");
  // δ is built from a known exponent, so the expected answer needs no outside tool. That exponent
  // is already below q, and the reduction modulo q further down leaves it unchanged.
  const mpz_class gamma = 4, delta = pow_mp(gamma, mpz_class("9876543210987654321"), p);
  std::string text;
  console::Writer out(text);
  const auto steps = explorer::index_calculus_mp_text(out, nullptr, 0);
  const auto x = arithmp::index_calculus_log(p, q, gamma, delta, {}, steps.get());
  out.flush();
  ASSERT_TRUE(x);
  EXPECT_EQ(*x, mpz_class("9876543210987654321") % q);
  EXPECT_EQ(text.find("FAUX"), std::string::npos);
  const auto lines = lines_of(text);
  ASSERT_GE(lines.size(), 20u) << text;
  EXPECT_EQ(lines[0],
            "      calcul d'indice dans F_p, p = 34898372353766185703 ; "
            "q = 17449186176883092851, c = (p − 1)/q = 2");
  // S = ⌈√p⌉ and J = S² − p.
  mpz_class s;
  mpz_sqrt(s.get_mpz_t(), p.get_mpz_t());
  // mpz_sqrt rounds down. A prime p is never a perfect square, so adding 1 gives exactly the
  // ceiling.
  s += 1;
  const std::string sieve = "      crible linéaire : S = ⌈√p⌉ = " + s.get_str() +
                            ", J = S² − p = " + mpz_class(s * s - p).get_str() + " ;";
  EXPECT_TRUE(starts_with(lines[2], sieve)) << lines[2];
  unsigned long long size = 0, bound = 0;
  ASSERT_EQ(
      std::sscanf(lines[3].c_str(), "      base de facteurs : les %llu nombres premiers ≤ B = %llu",
                  &size, &bound),
      2)
      << lines[3];
  unsigned long long primes = 0;
  for (u64 n = 2; n <= bound; ++n) primes += modarith_testing::is_prime(static_cast<int>(n));
  EXPECT_EQ(size, primes);

  // The first relation: (S + c1)(S + c2) ≡ value (mod p), value factored over the base.
  unsigned long c1 = 0, c2 = 0;
  // The value is read as text because it may not fit a machine word; %63s leaves room for the
  // final zero byte.
  char value[64] = {};
  ASSERT_EQ(std::sscanf(lines[5].c_str(), "        première : (S + %lu)(S + %lu) ≡ %63s", &c1, &c2,
                        value),
            3)
      << lines[5];
  const mpz_class v(value);
  // Since S² ≡ J, the product is J + (c1 + c2)S + c1·c2 modulo p, far smaller than p for small c1
  // and c2, which makes it likelier to factor over the base.
  EXPECT_EQ(mpz_class((s + c1) * (s + c2) % p), v);
  EXPECT_EQ(product_of(lines[5].substr(lines[5].find(" = ") + 3)), v);

  // How many lines separate the first relation from the logarithms is not fixed here, so the
  // heading is searched for.
  std::size_t i = 6;
  while (i < lines.size() && !starts_with(lines[i], "      logarithmes en base ")) ++i;
  ASSERT_LT(i, lines.size()) << text;
  unsigned long l0 = 0;
  ASSERT_EQ(std::sscanf(lines[i].c_str(), "      logarithmes en base %lu^c", &l0), 1);
  // The logarithms are relative to l0^c, with l0 a prime read from the text, and not to γ^c: a
  // homogeneous system fixes its solution only up to a factor. With c = 2 the base is l0².
  const mpz_class g0 = pow_mp(l0, 2, p);
  std::size_t checked = 0;
  for (i += 2; i < lines.size() && starts_with(lines[i], "        log "); ++i, ++checked) {
    unsigned long l = 0;
    char log[64] = {};
    ASSERT_EQ(std::sscanf(lines[i].c_str(), "        log %lu = %63s", &l, log), 2);
    EXPECT_EQ(pow_mp(l, 2, p), pow_mp(g0, mpz_class(log), p)) << lines[i];
  }
  EXPECT_GE(checked, 5u);
  ASSERT_LT(i, lines.size());
  EXPECT_TRUE(starts_with(lines[i++], "      et ceux de ")) << lines[i - 1];

  // γ and δ: y·l0^k ≡ power ≡ ±u/v, then log y; d ≡ log δ / log γ.
  mpz_class logs[2];
  // Three lines belong to each of γ and δ, hence the step of 3. The relation is on the second and
  // the logarithm on the third.
  for (int which = 0; which < 2; ++which, i += 3) {
    ASSERT_LT(i + 2, lines.size()) << text;
    const mpz_class y = which == 0 ? gamma : delta;
    char k[64] = {}, power[64] = {};
    unsigned long u = 0, w = 0;
    const std::string head = std::string("        k = %63s : ") + (which == 0 ? "γ" : "δ");
    // head is a scanf format, not plain text. %*lu skips l0 without counting towards the 3
    // results, and %63[0-9] stops at the comma, which %63s would have swallowed.
    ASSERT_EQ(std::sscanf(lines[i + 1].c_str(), (head + "·%*lu^k ≡ %63[0-9], u = %lu").c_str(), k,
                          power, &u),
              3)
        << lines[i + 1];
    const mpz_class z(power);
    EXPECT_EQ(mpz_class(y * pow_mp(l0, mpz_class(k), p) % p), z);
    // In ", u = 40 = 2^3 · 5, v = 9 = 3^2", starting the search 6 bytes on, past ", u = ", finds
    // the " = " after 40. The factorisation of u runs from there to ", v = ".
    const std::size_t eq = lines[i + 1].find(" = ", lines[i + 1].find(", u = ") + 6);
    const std::size_t vat = lines[i + 1].find(", v = ");
    ASSERT_NE(vat, std::string::npos);
    EXPECT_EQ(product_of(lines[i + 1].substr(eq + 3, vat - eq - 3)), mpz_class(u));
    ASSERT_EQ(std::sscanf(lines[i + 1].c_str() + vat, ", v = %lu", &w), 1);
    const std::size_t veq = lines[i + 1].find(" = ", vat + 6);
    EXPECT_EQ(product_of(lines[i + 1].substr(veq + 3)), mpz_class(w));
    const mpz_class zv = z * w % p;
    EXPECT_TRUE(zv == u || zv == p - u) << lines[i + 1];
    char log[64] = {};
    ASSERT_EQ(std::sscanf(lines[i + 2].c_str(), "        log %*s ≡ log u − log v − k ≡ %63s", log),
              1)
        << lines[i + 2];
    logs[which] = mpz_class(log);
  }
  // The logarithms are those of the q-parts in base l0^c.
  EXPECT_EQ(pow_mp(g0, logs[0], p), pow_mp(gamma, 2, p));
  EXPECT_EQ(pow_mp(g0, logs[1], p), pow_mp(delta, 2, p));
  ASSERT_LT(i + 1, lines.size());
  // With g0^A ≡ γ² and g0^B ≡ δ² just confirmed, δ ≡ γ^d in the subgroup means B ≡ d·A, so the
  // answer is B/A modulo q.
  EXPECT_EQ(lines[i], "      d ≡ log δ / log γ ≡ " + x->get_str() + " (mod q)");
  // Only the start is compared, since timings change from run to run.
  EXPECT_TRUE(starts_with(lines[i + 1], "      temps : crible ")) << lines[i + 1];
}

TEST(IndexCalculusText, WhyItGaveUpBeyond64Bits) {
  using F = arithmp::IndexCalculusMpSteps::Failure;
  // The GMP solver has its own Failure type: a missing kernel vector takes the place of the
  // contradictory system, and the wording names l0 instead of γ.
  const struct {
    F why;
    const char* line;
  } cases[] = {
      {F::too_few_relations, "trop peu de relations dans l'intervalle criblé"},
      {F::no_kernel, "aucun vecteur non nul du noyau"},
      {F::wrong_base_log, "un logarithme de la base reste faux"},
      {F::no_smooth_value, "aucun y·l0^k friable sur les logarithmes connus"},
      {F::wrong_individual_log, "γ^d ≢ δ"},
  };
  for (const auto& c : cases) {
    std::string text;
    console::Writer out(text);
    explorer::index_calculus_mp_text(out, nullptr, 0)->on_give_up(c.why);
    out.flush();
    EXPECT_EQ(text, std::string("      calcul d'indice abandonné : ") + c.line + "\n");
  }
}

// Through the command: modulo an 80-bit safe prime the subgroup of order q goes to index
// calculus; its answer is gp's whatever -j, and the text shows its phases and the check.
TEST(IndexCalculusText, TheDlogCommandBeyond64Bits) {
  MODARITH_REQUIRE_GP();
  const std::string p = "1198513292364648462498839";
  const std::vector<std::string> expected =
      modarith_testing::gp_lines({"znlog(Mod(987654321," + p + "),Mod(3," + p + "))",
                                  "znlog(Mod(81," + p + "),Mod(9," + p + "))"});
  ASSERT_EQ(expected.size(), 2u);
  // The number of threads may change how the work is shared but not the answer, so both runs must
  // print the same single line.
  for (const char* threads : {"1", "3"}) {
    const explorer_test::Outcome o =
        explorer_test::run({"dlog", "-q", "-j", threads, "3", "987654321", p});
    EXPECT_EQ(o.out, expected[0] + "\n") << o.err;
    EXPECT_EQ(o.status, 0) << o.err;
  }
  // 9 = 3² is a square, so it lies in the subgroup of order q, and 81 = 9² makes the expected
  // logarithm 2.
  const explorer_test::Outcome o = explorer_test::run({"dlog", "9", "81", p});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(explorer_test::has_line(
      o.out, "logarithme de 81 en base 9 modulo " + p + " : " + expected[1]))
      << o.out;
  // These are looked for separately, so their presence is checked but not their order.
  for (const char* step :
       {"      calcul d'indice dans F_p, p = ", "      crible linéaire : S = ⌈√p⌉ = ",
        "      système homogène modulo q : ", "      logarithme individuel de δ : ",
        "      d ≡ log δ / log γ ≡ "})
    EXPECT_NE(o.out.find(step), std::string::npos) << step << "\n" << o.out;
  EXPECT_NE(o.out.find("9^" + expected[1] + " ≡ 81 ≡ H (mod N)"), std::string::npos) << o.out;
}

}  // namespace
