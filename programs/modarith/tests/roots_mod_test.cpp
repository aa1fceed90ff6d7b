// Square and k-th roots modulo n: the library routines on 64-bit words and on Int against brute
// force and gp, and the sqrt and root commands through the command line, in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "answer_checks.hpp"
#include "arith64/factor.hpp"
#include "arith64/modroots.hpp"
#include "arithmp/factor.hpp"
#include "arithmp/modroots.hpp"
#include "explorer_run.hpp"
#include "gp.hpp"
#include "shapes.hpp"

namespace {

using arith64::u128;
using arith64::u64;
using arithmp::Int;

#ifdef MODARITH_SANITIZED
constexpr u64 kBruteLimit = 300;
#else
constexpr u64 kBruteLimit = 2000;
#endif

// Every x in 0 .. n-1 with x^k ≡ a, by plain powers.
std::vector<u64> brute_roots(u64 k, u64 a, u64 n) {
  std::vector<u64> roots;
  for (u64 x = 0; x < n; ++x) {
    u64 y = 1 % n;
    for (u64 i = 0; i < k; ++i) y = static_cast<u64>(static_cast<u128>(y) * x % n);
    if (y == a % n) roots.push_back(x);
  }
  return roots;
}

std::vector<Int> as_ints(const std::vector<u64>& v) {
  std::vector<Int> r;
  for (u64 x : v) r.push_back(arithmp::from_u64(x));
  return r;
}

// Every root and its count, at both sizes, for every a and n up to the limit: k = 2, 3, 4 and 6
// meet every case of the valuation, the powers of 2 and p | k.
TEST(RootsMod, EveryRootAgainstBruteForce) {
  for (const u64 k : {u64{2}, u64{3}, u64{4}, u64{6}}) {
    const u64 limit = k == 2 ? kBruteLimit : kBruteLimit / 4;
    for (u64 n = 1; n <= limit; ++n) {
      const arith64::Factorization f = arith64::factor(n);
      const arithmp::Factorization fm = arithmp::factor(arithmp::from_u64(n));
      // Every a for the small moduli, a sample above.
      const u64 stride = n < 200 ? 1 : n / 37 + 1;
      for (u64 a = 0; a < n; a += stride) {
        const std::vector<u64> expected = brute_roots(k, a, n);
        ASSERT_EQ(arith64::roots_mod(k, a, n, f), expected) << k << ' ' << a << ' ' << n;
        ASSERT_EQ(arith64::count_roots_mod(k, a, f), expected.size()) << k << ' ' << a << ' ' << n;
        const Int am = arithmp::from_u64(a), nm = arithmp::from_u64(n);
        ASSERT_EQ(arithmp::roots_mod(k, am, nm, fm), as_ints(expected))
            << k << ' ' << a << ' ' << n;
        ASSERT_EQ(arithmp::count_roots_mod(k, am, fm), Int(expected.size()));
      }
    }
  }
}

// Larger k with small moduli: k a multiple of p − 1, of p, and above every exponent.
TEST(RootsMod, LargeExponentsAgainstBruteForce) {
  for (const u64 n :
       {u64{7}, u64{9}, u64{16}, u64{27}, u64{49}, u64{64}, u64{97}, u64{125}, u64{360}, u64{1001}})
    for (const u64 k : {u64{5}, u64{7}, u64{12}, u64{25}, u64{96}, u64{100}, u64{1} << 40})
      for (u64 a = 0; a < n; ++a) {
        if (k > 200) {
          // x^k by repeated squaring: brute force with k reduced cannot be trusted for non-units.
          std::vector<u64> expected;
          for (u64 x = 0; x < n; ++x) {
            u64 y = 1 % n, b = x, e = k;
            for (; e; e >>= 1, b = b * b % n)
              if (e & 1) y = y * b % n;
            if (y == a) expected.push_back(x);
          }
          ASSERT_EQ(arith64::roots_mod(k, a, n, arith64::factor(n)), expected) << k << ' ' << a;
          continue;
        }
        ASSERT_EQ(arith64::roots_mod(k, a, n, arith64::factor(n)), brute_roots(k, a, n))
            << k << ' ' << a << ' ' << n;
      }
}

// Hand arithmetic: x² ≡ 1 (mod 2^k) has 1, 2, then four roots ±1, 2^(k−1) ± 1; x² ≡ 0 (mod p^e)
// holds for the multiples of p^⌈e/2⌉; 3² ≡ 0 (mod 9) but x² ≡ 3 (mod 9) has none (v = 1 odd).
TEST(RootsMod, ClassicCases) {
  EXPECT_EQ(arith64::roots_mod(2, 1, 2, arith64::factor(2)), (std::vector<u64>{1}));
  EXPECT_EQ(arith64::roots_mod(2, 1, 4, arith64::factor(4)), (std::vector<u64>{1, 3}));
  for (unsigned e = 3; e < 64; ++e) {
    const u64 n = u64{1} << e, h = n / 2;
    EXPECT_EQ(arith64::roots_mod(2, 1, n, arith64::factor(n)),
              (std::vector<u64>{1, h - 1, h + 1, n - 1}))
        << e;
  }
  EXPECT_EQ(arith64::roots_mod(2, 0, 125, arith64::factor(125)),
            (std::vector<u64>{0, 25, 50, 75, 100}));
  EXPECT_EQ(arith64::roots_mod(2, 0, 81, arith64::factor(81)),
            (std::vector<u64>{0, 9, 18, 27, 36, 45, 54, 63, 72}));
  EXPECT_EQ(arith64::roots_mod(2, 3, 9, arith64::factor(9)), (std::vector<u64>{}));
  // x² ≡ 0 (mod 1009^3) holds for the 1009 multiples of 1009^2.
  const u64 p = 1009, p3 = p * p * p;
  EXPECT_EQ(arith64::count_roots_mod(2, 0, arith64::factor(p3)), p);
  // x² ≡ p² (mod p^3): x = p·y with y² ≡ 1 (mod p), y modulo p^2: 2p roots.
  EXPECT_EQ(arith64::count_roots_mod(2, p * p, arith64::factor(p3)), 2 * p);
}

// The two square-root methods modulo primes p ≡ 1 (mod 2^s) for large s, Tonelli–Shanks's worst
// case, and the choice between them.
TEST(RootsMod, SquareRootMethodsOnHighlyTwoAdicPrimes) {
  using arith64::SquareRootMethod;
  // 2^64 − 2^32 + 1 has s = 32, 15·2^27 + 1 s = 27, 2^61 − 1 s = 1.
  const u64 primes[] = {0xFFFFFFFF00000001u, 2013265921u, 998244353u, (u64{1} << 61) - 1,
                        u64{7} * (u64{1} << 26) + 1};
  for (const u64 p : primes) {
    for (const u64 x : {u64{2}, u64{3}, u64{12345678901}, p - 5}) {
      const u64 a = arith64::mul_mod(x, x, p);
      for (const SquareRootMethod m :
           {SquareRootMethod::tonelli_shanks, SquareRootMethod::cipolla}) {
        const u64 r = arith64::square_root_mod_prime(a, p, m);
        EXPECT_TRUE(r == x % p || r == p - x % p) << p << ' ' << x;
        const Int rm =
            arithmp::square_root_mod_prime(arithmp::from_u64(a), arithmp::from_u64(p), m);
        EXPECT_EQ(rm, arithmp::from_u64(r));
      }
    }
  }
  EXPECT_EQ(arith64::square_root_method(0xFFFFFFFF00000001u), SquareRootMethod::cipolla);
  EXPECT_EQ(arith64::square_root_method((u64{1} << 61) - 1), SquareRootMethod::tonelli_shanks);
}

// "[r1, r2, …]", as gp prints a vector.
template <class V>
std::string gp_vector(const V& roots) {
  std::ostringstream s;
  s << '[';
  for (std::size_t i = 0; i < roots.size(); ++i) s << (i ? ", " : "") << roots[i];
  s << ']';
  return s.str();
}

// Modulo random primes of 8 to 256 bits, every root of x^k ≡ a against gp's roots of the
// polynomial, and the existence against issquare and ispower; a is a k-th power half of the time.
TEST(RootsMod, PrimesAgainstGp) {
  MODARITH_REQUIRE_GP();
  const unsigned bits[] = {8, 20, 40, 63, 64, 100, 128, 200, 256};
  const unsigned ks[] = {2, 3, 4, 5, 6, 12};
  std::vector<std::string> setup;
  for (unsigned i = 0; i < std::size(bits); ++i)
    for (unsigned j = 0; j < std::size(ks); ++j) {
      const std::string p = "p=randomprime([2^" + std::to_string(bits[i] - 1) + ",2^" +
                            std::to_string(bits[i]) + "])";
      const std::string a =
          "a=if(random(2),Mod(random(p),p)^" + std::to_string(ks[j]) + ",Mod(random(p),p))";
      setup.push_back("(()->setrand(" + std::to_string(1 + i * 17 + j) + ");" + p + ";" + a +
                      ";Str(p,\" \",lift(a),\" \",ispower(a," + std::to_string(ks[j]) +
                      "),\" \",vecsort(lift(polrootsmod(x^" + std::to_string(ks[j]) +
                      "-lift(a),p))~)))()");
    }
  const std::vector<std::string> out = modarith_testing::gp_lines(setup);
  std::size_t index = 0;
  for (unsigned i = 0; i < std::size(bits); ++i)
    for (unsigned j = 0; j < std::size(ks); ++j, ++index) {
      std::istringstream line(out[index]);
      std::string p_text, a_text, power, roots_text;
      line >> p_text >> a_text >> power;
      std::getline(line >> std::ws, roots_text);
      const Int p(p_text), a(a_text);
      const u64 k = ks[j];
      const arithmp::Factorization f{{{p, 1, arithmp::Primality::proved}}, {}};
      const std::vector<Int> roots = arithmp::roots_mod(k, a, p, f);
      EXPECT_EQ(gp_vector(roots), roots_text) << k << ' ' << a << ' ' << p;
      EXPECT_EQ(!roots.empty(), power == "1") << k << ' ' << a << ' ' << p;
      EXPECT_EQ(arithmp::count_roots_mod(k, a, f), Int(roots.size()));
      if (arithmp::fits_u64(p)) {
        const u64 p64 = arithmp::to_u64(p);
        std::vector<u64> words = arith64::roots_mod(k, arithmp::to_u64(a), p64, {{p64, 1}});
        EXPECT_EQ(gp_vector(words), roots_text) << k << ' ' << a << ' ' << p;
      }
    }
}

// Moduli of small prime powers times one large prime, up to 256 bits: a root exists exactly when
// gp's issquare (ispower for k = 3) says so, and every root the library lists checks.
TEST(RootsMod, CompositeModuliAgainstGp) {
  MODARITH_REQUIRE_GP();
  std::vector<std::string> setup;
  constexpr int kCases = 24;
  for (int i = 0; i < kCases; ++i) {
    const int k = 2 + i % 2;
    setup.push_back("(()->setrand(" + std::to_string(100 + i) +
                    ");n=2^random(5)*3^random(3)*7^random(2)*randomprime(2^(40+8*random(25)));" +
                    "a=if(random(2),Mod(random(n),n)^" + std::to_string(k) +
                    ",Mod(random(n),n));Str(n,\" \",lift(a),\" \",ispower(a," + std::to_string(k) +
                    ")))()");
  }
  const std::vector<std::string> out = modarith_testing::gp_lines(setup);
  for (int i = 0; i < kCases; ++i) {
    std::istringstream line(out[i]);
    std::string n_text, a_text, power;
    line >> n_text >> a_text >> power;
    const Int n(n_text), a(a_text);
    const u64 k = 2 + i % 2;
    const arithmp::Factorization f = arithmp::factor(n);
    ASSERT_TRUE(f.complete()) << n;
    const Int count = arithmp::count_roots_mod(k, a, f);
    EXPECT_EQ(count != 0, power == "1") << k << ' ' << a << ' ' << n;
    if (count > 100000) continue;
    const std::vector<Int> roots = arithmp::roots_mod(k, a, n, f);
    EXPECT_EQ(Int(roots.size()), count);
    for (const Int& x : roots) {
      Int y;
      mpz_powm_ui(y.get_mpz_t(), x.get_mpz_t(), k, n.get_mpz_t());
      EXPECT_EQ(y, a) << x << ' ' << n;
    }
  }
}

struct Quiet {
  std::vector<std::string> args;
  std::string out;
};

// Hand arithmetic: 6² = 36 and 7² = 49 are 10 modulo 13; the odd squares are 1 modulo 8, so
// x² ≡ 1 (mod 2^10) has ±1 and 2^9 ± 1; x² ≡ 4 (mod 360) has 2 · 2 · 2 roots (38² = 4 + 4·360);
// 5 is not a cube modulo 7 (the cubes are 0, 1, 6); gcd(3, 10) = 1 modulo 11, so the cube root
// of 2 is 2^7 mod 11 = 7; x^4 ≡ 0 (mod 16) for even x; 2^64 − 1 has seven odd primes.
TEST(RootsCommands, QuietAnswers) {
  const Quiet cases[] = {
      {{"sqrt", "-q", "10", "13"}, "6 7\n"},
      {{"sqrt", "-q", "1", "8"}, "1 3 5 7\n"},
      {{"sqrt", "-q", "1", "2^10"}, "1 511 513 1023\n"},
      {{"sqrt", "-q", "0", "27"}, "0 9 18\n"},
      {{"sqrt", "-q", "3", "9"}, "aucune\n"},
      {{"sqrt", "-q", "2", "3"}, "aucune\n"},
      {{"sqrt", "-q", "-1", "5"}, "2 3\n"},
      {{"sqrt", "-q", "4", "360"}, "2 38 142 178 182 218 322 358\n"},
      {{"sqrt", "-q", "7", "1"}, "0\n"},
      {{"sqrt", "-q", "--count", "0", "2^40"}, "1048576\n"},
      {{"sqrt", "-q", "4", "2^64-59"}, "2 18446744073709551555\n"},
      {{"sqrt", "-q", "4", "2^89-1"}, "2 618970019642690137449562109\n"},
      {{"root", "-q", "3", "1", "7"}, "1 2 4\n"},
      {{"root", "-q", "3", "5", "91"}, "aucune\n"},
      {{"root", "-q", "3", "2", "11"}, "7\n"},
      {{"root", "-q", "1", "5", "12"}, "5\n"},
      {{"root", "-q", "4", "0", "16"}, "0 2 4 6 8 10 12 14\n"},
      {{"root", "-q", "--count", "2", "1", "2^64-1"}, "128\n"},
      {{"root", "-q", "--count", "3", "7", "13"}, "0\n"},
  };
  for (const Quiet& c : cases) {
    const auto o = explorer_test::run(c.args);
    EXPECT_EQ(o.out, c.out) << c.args.back();
    EXPECT_EQ(o.err, "") << c.args.back();
    EXPECT_EQ(o.status, 0) << c.args.back();
  }
}

// A of either sign and any size is reduced modulo N first. By hand: 2^8 ≡ 1 (mod 17), so
// 2^128 ≡ 1 and −2^128 ≡ 16 = 4²; 2^3 ≡ 1 (mod 7), so −2^129 ≡ 6 = 3³ = 5³ = 6³ and −2^130 ≡ 5,
// not a cube; −(2^159 − 2^70 − 9) = 9 − 2^70 · (2^89 − 1) ≡ 9 = 3² modulo the prime 2^89 − 1.
TEST(RootsCommands, AOfAnySizeIsReducedFirst) {
  const std::string p = "618970019642690137449562111";  // 2^89 − 1
  const Quiet cases[] = {
      {{"sqrt", "-q", "--", "-2^128", "17"}, "4 13\n"},
      {{"sqrt", "-q", "2^128", "17"}, "1 16\n"},
      {{"root", "-q", "3", "--", "-2^129", "7"}, "3 5 6\n"},
      {{"root", "-q", "3", "--", "-2^130", "7"}, "aucune\n"},
      {{"sqrt", "-q", "--", "-(2^159-2^70-9)", "2^89-1"}, "3 618970019642690137449562108\n"},
      {{"sqrt", "--json", "--", "-2^128", "17"},
       "{\"commande\":\"sqrt\",\"a\":\"16\",\"n\":\"17\",\"nombre\":\"2\",\"racines\":[\"4\","
       "\"13\"],\"verifie\":true}\n"},
  };
  for (const Quiet& c : cases) {
    const auto o = explorer_test::run(c.args);
    EXPECT_EQ(o.out, c.out) << c.args[c.args.size() - 2];
    EXPECT_EQ(o.err, "") << c.args[c.args.size() - 2];
    EXPECT_EQ(o.status, 0) << c.args[c.args.size() - 2];
  }
  // The explained text shows the reduction, as for a small A.
  const Int a = (Int(1) << 159) - (Int(1) << 70) - 9;
  const auto big = explorer_test::run({"sqrt", "--", "-(2^159-2^70-9)", "2^89-1"});
  EXPECT_TRUE(
      explorer_test::has_line(big.out, "A = −" + arithmp::decimal(a) + " ≡ 9 (mod " + p + ")"))
      << big.out;
  const auto small = explorer_test::run({"sqrt", "--", "-2^128", "17"});
  EXPECT_TRUE(explorer_test::has_line(small.out,
                                      "A = −" + arithmp::decimal(Int(1) << 128) + " ≡ 16 (mod 17)"))
      << small.out;
}

// Random negative A past 2^64 and 2^128 give the roots of their residue, computed apart by GMP.
TEST(RootsCommands, NegativeAGivesTheRootsOfItsResidue) {
  arith64_testing::Random rng{45};
  std::string given, residues;
  for (int i = 0; i < 60; ++i) {
    Int a = 0;
    const int words = 2 + static_cast<int>(rng.next() % 4);
    for (int w = 0; w < words; ++w) a = (a << 64) + arithmp::from_u64(rng.next());
    a = -a;
    const Int n = i % 2 == 0 ? arithmp::from_u64(2 + rng.next() % 100000)
                             : Int("618970019642690137449562111");  // 2^89 − 1
    Int r;
    mpz_fdiv_r(r.get_mpz_t(), a.get_mpz_t(), n.get_mpz_t());
    const std::string k = std::to_string(2 + i % 3);
    given += k + ' ' + arithmp::decimal(a) + ' ' + arithmp::decimal(n) + '\n';
    residues += k + ' ' + arithmp::decimal(r) + ' ' + arithmp::decimal(n) + '\n';
  }
  const auto ours = explorer_test::run({"root", "--batch"}, given);
  const auto reduced = explorer_test::run({"root", "--batch"}, residues);
  EXPECT_EQ(ours.status, 0);
  EXPECT_EQ(ours.out, reduced.out);
  EXPECT_EQ(explorer_test::lines(ours.out).size(), 60u);
}

TEST(RootsCommands, RefusesBadInputAndTooManyRoots) {
  const Quiet cases[] = {
      {{"sqrt", "0", "2^40"},
       "modarith: x² ≡ 0 (mod 1099511627776) a 1048576 racines, plus que les 10^5 que la "
       "commande écrit : --count donne seulement leur nombre\n"},
      {{"sqrt", "1", "0"}, "modarith: N = 0 : hors de l'intervalle permis, 1 ≤ N ≤ 2^64 − 1\n"},
      {{"root", "0", "1", "7"},
       "modarith: K = 0 : hors de l'intervalle permis, 1 ≤ K ≤ 2^64 − 1\n"},
  };
  for (const Quiet& c : cases) {
    const auto o = explorer_test::run(c.args);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, c.out);
    EXPECT_EQ(o.status, 2);
  }
}

TEST(RootsCommands, BatchAndJson) {
  const auto batch = explorer_test::run({"sqrt", "--batch"}, "10 13\n3 9\n\n0 2^40\n");
  EXPECT_EQ(batch.out,
            "6 7\naucune\nerreur: ligne 4 : x² ≡ 0 (mod 1099511627776) a 1048576 racines, plus "
            "que les 10^5 que la commande écrit : --count donne seulement leur nombre\n");
  const auto counted = explorer_test::run({"root", "--batch", "--count"}, "3 1 7\n2 1 2^20\n");
  EXPECT_EQ(counted.out, "3\n4\n");
  const auto json = explorer_test::run({"root", "--json", "3", "1", "7"});
  EXPECT_EQ(json.out,
            "{\"commande\":\"root\",\"k\":\"3\",\"a\":\"1\",\"n\":\"7\",\"nombre\":\"3\","
            "\"racines\":[\"1\",\"2\",\"4\"],\"verifie\":true}\n");
}

// The text names the method modulo each prime and why: Cipolla modulo 2^64 − 2^32 + 1 (s = 32),
// Tonelli–Shanks modulo 13 (s = 2); Hensel's lifting where p ∤ k and where p | k.
TEST(RootsCommands, TextNamesEachMethod) {
  const auto cipolla = explorer_test::run({"sqrt", "3", "2^64-2^32+1"});
  EXPECT_NE(cipolla.out.find("Cipolla, car s = 32 est grand"), std::string::npos) << cipolla.out;
  const auto ts = explorer_test::run({"sqrt", "10", "13"});
  EXPECT_NE(ts.out.find("Tonelli–Shanks, car s = 2 est petit"), std::string::npos) << ts.out;
  EXPECT_TRUE(explorer_test::has_line(ts.out, "Racines de x² ≡ 10 (mod 13) : 6 7")) << ts.out;
  const auto unique = explorer_test::run({"sqrt", "4", "3^5"});
  EXPECT_NE(unique.out.find("3 ne divise pas 2, chaque racine se relève d'une seule façon ; 2 → "
                            "2 racines"),
            std::string::npos)
      << unique.out;
  const auto multiple = explorer_test::run({"root", "3", "1", "3^4"});
  EXPECT_NE(multiple.out.find("3 divise 3"), std::string::npos) << multiple.out;
  EXPECT_TRUE(explorer_test::has_line(multiple.out, "Racines de x^3 ≡ 1 (mod 81) : 1 28 55"))
      << multiple.out;
}

// The fuzzer's checks of the quiet answers: every root right and none missing, by their own
// arithmetic.
TEST(RootsCommands, AnswerChecksTellRightFromWrong) {
  struct Case {
    explorer::Numbers numbers;
    std::string answer;
    bool right;
  };
  const Case sqrt_cases[] = {
      {{"10", "13"}, "6 7", true},
      {{"10", "13"}, "6", false},
      {{"10", "13"}, "7 6", false},
      {{"10", "13"}, "aucune", false},
      {{"10", "13"}, "6 7 19", false},
      {{"3", "9"}, "aucune", true},
      {{"3", "9"}, "0", false},
      {{"-1", "5"}, "2 3", true},
      {{"1", "8"}, "1 3 5 7", true},
      {{"1", "8"}, "1 7", false},
      // Prime powers above 2^16: 3 generates U(65537); 22 ≡ 2 is no square modulo 5.
      {{"3", "65537"}, "aucune", true},
      {{"4", "65537"}, "2 65535", true},
      {{"4", "65537"}, "2", false},
      {{"4", "65537"}, "aucune", false},
      {{"22", "2^64-1"}, "aucune", true},
      {{"1", "2^17"}, "1 131071", true},
  };
  for (const Case& c : sqrt_cases)
    EXPECT_EQ(explorer::check_sqrt_answer(c.numbers, c.answer), c.right)
        << c.numbers[0] << ' ' << c.numbers[1] << ": " << c.answer;
  const Case root_cases[] = {
      {{"3", "1", "7"}, "1 2 4", true},
      {{"3", "1", "7"}, "1 2", false},
      {{"3", "5", "91"}, "aucune", true},
      {{"3", "2", "11"}, "7", true},
      {{"3", "2", "11"}, "aucune", false},
      {{"2", "22", "2^64-1"}, "aucune", true},
      // 65537 − 1 = 2^16: x ↦ x^3 is a bijection there, one root each.
      {{"3", "8", "65537"}, "2", true},
      {{"3", "8", "65537"}, "aucune", false},
  };
  for (const Case& c : root_cases)
    EXPECT_EQ(explorer::check_root_answer(c.numbers, c.answer), c.right)
        << c.numbers[0] << ' ' << c.numbers[1] << ' ' << c.numbers[2] << ": " << c.answer;
}

}  // namespace
