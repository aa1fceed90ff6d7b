// primroot and dlog through the command line, in memory: quiet forms byte for byte, errors,
// --batch, the key lines of the explained texts; and their checks, which must reject wrong
// answers.
#include <gtest/gtest.h>

#include <numeric>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "arith64/factor.hpp"
#include "explorer_run.hpp"
#include "roots_checks.hpp"

namespace {

using explorer::u64;
using explorer_test::has_line;
using explorer_test::Outcome;

using explorer_test::run;

struct Quiet {
  std::vector<std::string> args;
  std::string out;
};

// Expected values: gp (znprimroot, znlog, and a search by znorder for p^2 and 2p^k), the
// texts random_primroot and bsgs_dlog print (20011 → 15362 by the same construction; 3^11 ≡ 7).
TEST(RootsQuiet, ExactForms) {
  const Quiet cases[] = {
      {{"primroot", "-q", "2"}, "1\n"},
      {{"primroot", "-q", "4"}, "3\n"},
      {{"primroot", "-q", "40487"}, "5\n"},
      {{"primroot", "-q", "40487^2"}, "10\n"},
      {{"primroot", "-q", "2*40487^2"}, "13\n"},
      {{"primroot", "-q", "1458"}, "5\n"},
      {{"primroot", "-q", "2^61-1"}, "37\n"},
      {{"primroot", "-q", "2^64-59"}, "2\n"},
      {{"primroot", "-q", "24"}, "aucune\n"},
      {{"primroot", "-q", "2^63"}, "aucune\n"},
      {{"primroot", "-q", "--construct", "20011"}, "15362\n"},
      {{"primroot", "-q", "--construct", "24"}, "aucune\n"},
      {{"primroot", "-q", "--all", "50"}, "3 13 17 23 27 33 37 47\n"},
      {{"primroot", "-q", "--all", "2"}, "1\n"},
      {{"primroot", "-q", "--all", "4"}, "3\n"},
      {{"primroot", "-q", "--all", "24"}, "aucune\n"},
      {{"dlog", "-q", "3", "7", "17"}, "11\n"},
      {{"dlog", "-q", "3+17", "7-17*0", "17"}, "11\n"},
      {{"dlog", "-q", "5", "15", "16"}, "aucune\n"},
      {{"dlog", "-q", "1", "1", "2"}, "0\n"},
      {{"dlog", "-q", "2", "3", "2^61-1"}, "aucune\n"},
      {{"dlog", "-q", "2", "1000", "1000003"}, "877140\n"},
      {{"dlog", "-q", "5", "123456789", "10^9+7"}, "981640996\n"},
      {{"dlog", "-q", "37", "5", "2^61-1"}, "547364013104185912\n"},
      {{"dlog", "-q", "3", "1000", "566248488319061"}, "318842176795617\n"},
      {{"dlog", "-q", "--seed", "7", "3", "1000", "566248488319061"}, "318842176795617\n"},
      {{"dlog", "-q", "83926791303560741", "189879985084810441", "311539872448780800"},
       "8333507320326\n"},
  };
  for (const Quiet& c : cases) {
    const Outcome o = run(c.args);
    std::string shown;
    for (const std::string& a : c.args) shown += a + ' ';
    EXPECT_EQ(o.out, c.out) << shown;
    EXPECT_EQ(o.err, "") << shown;
    EXPECT_EQ(o.status, 0) << shown;
  }
}

TEST(RootsErrors, OneFrenchLineAndStatus2) {
  const std::vector<std::string> cases[] = {
      {"primroot", "1"},
      {"primroot", "abc"},
      {"primroot", "--all", "2^64"},
      {"primroot", "--all", "10^7+1"},
      {"primroot", "--all", "--construct", "7"},
      {"dlog", "3", "6", "9"},
      {"dlog", "6", "2", "9"},
      {"dlog", "2", "3"},
      {"dlog", "2", "3", "1"},
      {"dlog", "--seed", "x", "2", "3", "5"},
  };
  for (const auto& args : cases) {
    const Outcome o = run(args);
    std::string shown;
    for (const std::string& a : args) shown += a + ' ';
    EXPECT_EQ(o.status, 2) << shown;
    EXPECT_EQ(o.out, "") << shown;
    ASSERT_FALSE(o.err.empty()) << shown;
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << shown << ": " << o.err;
  }
  EXPECT_NE(run({"dlog", "3", "6", "9"}).err.find("n'est pas une unité"), std::string::npos);
  // A bad option value is told as a bad number is.
  EXPECT_EQ(run({"dlog", "--seed", "x", "2", "3", "5"}).err,
            "modarith: --seed = « x » : caractère inattendu « x » en position 1\n");
  EXPECT_NE(run({"primroot", "--all", "10^7+1"}).err.find("10^7"), std::string::npos);
}

// --seed is read as every number is: decimal (010 is ten, not eight) or an expression, and
// 0 ≤ seed ≤ 2^64 − 1. The explained text names the seed of rho's walks.
TEST(RootsErrors, SeedIsReadAsEveryNumber) {
  auto explained = [](const std::string& seed) {
    return run({"dlog", "--seed", seed, "5", "7", "10^12+39"});
  };
  const std::pair<std::string, std::string> accepted[] = {
      {"010", "(graine 10)"},
      {"10", "(graine 10)"},
      {"0", "(graine 0)"},
      {"2^10", "(graine 1024)"},
      {"2^64-1", "(graine 18446744073709551615)"},
  };
  for (const auto& [seed, named] : accepted) {
    const Outcome o = explained(seed);
    EXPECT_EQ(o.status, 0) << seed;
    EXPECT_EQ(o.err, "") << seed;
    EXPECT_NE(o.out.find(named), std::string::npos) << seed;
  }
  EXPECT_EQ(explained("010").out, explained("10").out);
  EXPECT_NE(explained("010").out, explained("8").out);

  const std::pair<std::string, std::string> refused[] = {
      {"-1",
       "modarith: --seed = « -1 » : nombre négatif, seuls les entiers positifs ou nuls sont "
       "acceptés\n"},
      {"99999999999999999999999",
       "modarith: --seed = 99999999999999999999999 : hors de l'intervalle permis, 0 ≤ --seed ≤ "
       "2^64 − 1\n"},
      {"2^64",
       "modarith: --seed = « 2^64 » = 18446744073709551616 : hors de l'intervalle permis, 0 ≤ "
       "--seed ≤ 2^64 − 1\n"},
      {"", "modarith: --seed = «  » : aucun nombre\n"},
  };
  for (const auto& [seed, err] : refused) {
    const Outcome o = explained(seed);
    EXPECT_EQ(o.status, 2) << seed;
    EXPECT_EQ(o.out, "") << seed;
    EXPECT_EQ(o.err, err) << seed;
  }
  // Read once, before the queries: a batch answers none of them.
  const Outcome o = run({"dlog", "--batch", "--seed", "-1"}, "3 7 17\n");
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, refused[0].second);
}

// Misused options are named, in French: a value given twice, a value missing, options that
// exclude each other.
TEST(RootsErrors, MisusedOptionsAreNamed) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"dlog", "--seed", "1", "--seed", "2", "2", "3", "7"},
       "modarith: l'option « --seed » est donnée plusieurs fois ; elle ne prend qu'une valeur ; "
       "voir « modarith dlog --help »\n"},
      {{"scan", "-j", "2", "-j", "3", "1", "9"},
       "modarith: l'option « --threads » est donnée plusieurs fois ; elle ne prend qu'une "
       "valeur ; voir « modarith scan --help »\n"},
      {{"dlog", "2", "3", "7", "--seed"},
       "modarith: l'option « --seed » attend une valeur ; voir « modarith dlog --help »\n"},
      {{"primroot", "--all", "--construct", "7"},
       "modarith: les options « --construct » et « --all » s'excluent ; voir « modarith "
       "primroot --help »\n"},
  };
  for (const auto& [args, err] : cases) {
    const Outcome o = run(args);
    EXPECT_EQ(o.status, 2) << args[1];
    EXPECT_EQ(o.out, "") << args[1];
    EXPECT_EQ(o.err, err) << args[1];
  }
}

TEST(RootsBatch, OneLinePerQueryAndTheRunGoesOn) {
  Outcome o = run({"primroot", "--batch"}, "40487\n24\nxyz\n\n1458\n");
  ASSERT_EQ(o.status, 2);
  std::istringstream lines(o.out);
  std::vector<std::string> got;
  for (std::string l; std::getline(lines, l);) got.push_back(l);
  ASSERT_EQ(got.size(), 4u) << o.out;
  EXPECT_EQ(got[0], "5");
  EXPECT_EQ(got[1], "aucune");
  EXPECT_EQ(got[2].rfind("erreur:", 0), 0u) << got[2];
  EXPECT_EQ(got[3], "5");

  o = run({"primroot", "--all", "--batch"}, "50\n7\n");
  EXPECT_EQ(o.out, "3 13 17 23 27 33 37 47\n3 5\n");
  EXPECT_EQ(o.status, 0);

  o = run({"dlog", "--batch"}, "3 7 17\n5 15 16\n3 6 9\n2 1000 1000003\n");
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out.substr(0, 10), "11\naucune\n");
  EXPECT_EQ(o.out.substr(o.out.size() - 7), "877140\n");
}

TEST(RootsExplained, PrimrootShowsEachCandidateAndTheProof) {
  Outcome o = run({"primroot", "40487"});
  EXPECT_EQ(o.status, 0);
  // φ = 40486 = 2 · 31 · 653; 2 and 3 are squares modulo 40487, 4 = 2·2.
  for (const char* line : {
           "φ(40487) = 40486 = 2 · 31 · 653",
           "  2 : 2^(φ/2) = 2^20243 ≡ 1, échoue pour q = 2",
           "  3 : 3^(φ/2) = 3^20243 ≡ 1, échoue pour q = 2",
           "  5^(40486/2) = 5^20243 ≡ 40486 ≢ 1",
           "  chaque candidat plus petit échoue : 2 (2^(φ/2) ≡ 1), 3 (3^(φ/2) ≡ 1), "
           "4 (4^(φ/2) ≡ 1)",
           "  donc 5 est la plus petite racine primitive.",
           "plus petite racine primitive modulo 40487 : 5",
       })
    EXPECT_TRUE(has_line(o.out, line)) << line << "\n" << o.out;

  o = run({"primroot", "1458"});
  EXPECT_TRUE(has_line(o.out, "  2 : pas une unité")) << o.out;
  EXPECT_TRUE(has_line(o.out, "plus petite racine primitive modulo 1458 : 5")) << o.out;

  // Modulo 22 (φ = 10): the even candidates are no units, 3^5 = 243 = 11·22 + 1 and
  // 5^5 = 3125 = 142·22 + 1 fail for q = 2, and 7 generates.
  o = run({"primroot", "22"});
  EXPECT_TRUE(has_line(o.out,
                       "  chaque candidat plus petit échoue : 2 (pas une unité), "
                       "3 (3^(φ/2) ≡ 1), 4 (pas une unité), 5 (5^(φ/2) ≡ 1), 6 (pas une unité)"))
      << o.out;

  o = run({"primroot", "24"});
  EXPECT_TRUE(has_line(o.out,
                       "U(24) ≅ C(2) × C(2) × C(2) : λ = 2 < φ = 8, aucun élément n'est "
                       "d'ordre φ."))
      << o.out;
  EXPECT_TRUE(has_line(o.out, "racine primitive modulo 24 : aucune"));

  o = run({"primroot", "--construct", "20011"});
  // As random_primroot prints it: the trial 3 for q = 3 gives 9471, the product so far 10540.
  EXPECT_TRUE(has_line(o.out,
                       "    essai t = 3 : x = 3^(20010/3) ≡ 9471, x^1 ≡ 9471 ≢ 1 : x est "
                       "d'ordre exactement 3"))
      << o.out;
  EXPECT_TRUE(has_line(o.out, "    produit jusqu'ici : 10540"));
  EXPECT_TRUE(has_line(o.out, "racine primitive construite modulo 20011 : 15362"));
}

TEST(RootsExplained, DlogShowsTheOrderTheSubproblemsAndTheCheck) {
  Outcome o = run({"dlog", "3", "1000", "566248488319061"});
  EXPECT_EQ(o.status, 0);
  for (const char* line : {
           "Ordre de G : m = 566248488319060 = 2^2 · 5 · 103 · 274877906951",
           "  3^318842176795617 ≡ 1000 ≡ H (mod 566248488319061)",
           "logarithme de 1000 en base 3 modulo 566248488319061 : 318842176795617",
       })
    EXPECT_TRUE(has_line(o.out, line)) << line << "\n" << o.out;
  EXPECT_NE(o.out.find("pas de bébé-pas de géant, b = 11"), std::string::npos);  // q = 103
  // q = 274877906951 is large beside a 49-bit p: index calculus beats rho there.
  EXPECT_NE(o.out.find("calcul d'indice dans F_p"), std::string::npos);
  EXPECT_EQ(o.out.find("rho de Pollard"), std::string::npos);

  // q = 1073741827 is small beside a 60-bit p: rho. The logarithm is gp's znlog.
  o = run({"dlog", "11", "1000", "1152921578695033031"});
  EXPECT_NE(o.out.find("rho de Pollard"), std::string::npos) << o.out;
  // The expected length is √(πq/2) ≈ 41069 steps, plus 2^6 for each of the 16 walks to reach a
  // distinguished point: the two figures shown add up.
  EXPECT_NE(o.out.find(" bits nuls, environ 42093 pas attendus (√(πq/2) ≈ 41069 pour "
                       "q = 1073741827, plus 16 · 2^6 pour atteindre les points distingués)\n"),
            std::string::npos)
      << o.out;
  // The meeting's exponents give the digit: d ≡ (a' − a)/(b − b') (mod q).
  {
    const std::size_t at = o.out.find("        a = ");
    ASSERT_NE(at, std::string::npos) << o.out;
    unsigned long long a = 0, b = 0, a2 = 0, b2 = 0, d = 0;
    ASSERT_EQ(std::sscanf(o.out.c_str() + at,
                          "        a = %llu, b = %llu, a' = %llu, b' = %llu\n"
                          "      d = %llu",
                          &a, &b, &a2, &b2, &d),
              5)
        << o.out.substr(at, 200);
    const unsigned long long q = 1073741827;  // below 2^30: products stay below 2^60
    const auto residue = [&](unsigned long long x, unsigned long long y) {
      return (x + q - y % q) % q;
    };
    EXPECT_EQ(residue(b, b2) * d % q, residue(a2, a));
  }
  EXPECT_TRUE(has_line(o.out,
                       "logarithme de 1000 en base 11 modulo 1152921578695033031 : "
                       "46211241181897228"))
      << o.out;

  // 5 generates {1, 5, 9, 13} modulo 16; 15 ≡ −1 is not in it.
  o = run({"dlog", "5", "15", "16"});
  EXPECT_EQ(o.status, 0);
  // "aucun" logarithme in the text; the short form keeps "aucune".
  EXPECT_TRUE(has_line(o.out, "logarithme de 15 en base 5 modulo 16 : aucun")) << o.out;
  // 15^4 ≡ 1: the order of H does divide m = 4, so the proof is the one in U(16).
  EXPECT_TRUE(has_line(o.out,
                       "  modulo 2^4, H ≡ 15 n'est pas dans le sous-groupe engendré par G ≡ 5 "
                       "(d'ordre 4) : aucun x ne convient."))
      << o.out;
  // 7^4 ≡ 1 (mod 15), yet 2^x ≡ 7 asks x even modulo 3 (7 ≡ 1, 2 of order 2) and x ≡ 1 (mod 4)
  // modulo 5 (7 ≡ 2): the two factors contradict each other.
  EXPECT_TRUE(has_line(run({"dlog", "2", "7", "15"}).out,
                       "  modulo 3, G ≡ 2 et H ≡ 1 : x ≡ 0 (mod 2) ; modulo 5, G ≡ 2 et H ≡ 2 : "
                       "x ≡ 1 (mod 4) ; ces deux congruences se contredisent modulo pgcd(2, 4) = "
                       "2 : aucun x ne convient."));
  // 2 has order 3 modulo 7, and 3^3 ≡ 6: the order of 3 does not divide 3.
  EXPECT_TRUE(has_line(run({"dlog", "2", "3", "7"}).out,
                       "  3^3 ≡ 6 ≢ 1 (mod 7) : l'ordre de H ne divise pas m = 3, l'ordre de "
                       "toute puissance de G : aucun x ne convient."));
  // 3 has order 16 modulo 17 and 3^11 ≡ 7.
  o = run({"dlog", "3", "7", "17"});
  EXPECT_TRUE(has_line(o.out, "Ordre de G : m = 16 = 2^4")) << o.out;
  EXPECT_TRUE(has_line(o.out, "H^16 ≡ 1 : l'ordre de H divise m, H peut être une puissance de G."));
  // Each digit's δ = (7 · 3^(−y))^(2^(3−i)) by hand: 7^8 ≡ 16, (7 · 6)^4 ≡ 16, then y = 3 and
  // (7 · 12)^2 ≡ 1, 7 · 12 ≡ 16: x = 1 + 2 + 8 = 11.
  for (const char* line : {"    chiffre 0 : γ = 16 (d'ordre 2), δ = 16, γ^d ≡ δ",
                           "    chiffre 1 : γ = 16 (d'ordre 2), δ = 16, γ^d ≡ δ",
                           "    chiffre 2 : γ = 16 (d'ordre 2), δ = 1, γ^d ≡ δ",
                           "    chiffre 3 : γ = 16 (d'ordre 2), δ = 16, γ^d ≡ δ"})
    EXPECT_TRUE(has_line(o.out, line)) << line;
  EXPECT_TRUE(has_line(o.out, "logarithme de 7 en base 3 modulo 17 : 11"));
  // The order of G proved as order proves it: 3^8 ≡ 16 is not 1, and says so.
  EXPECT_TRUE(has_line(o.out,
                       "  ordre de G : 3^16 ≡ 1, 3^(16/2) ≡ 16 ≢ 1 : m = 16, et x < m : x est le "
                       "plus petit."))
      << o.out;
}

// The construction names the non-units it passes over: 2, 3 and 4 divide into 2 · 3^7, and 2
// into 22. A candidate that is a square of a failing one is said so, once.
TEST(RootsExplained, ConstructionAndSearchNameWhatTheySkip) {
  EXPECT_TRUE(
      has_line(run({"primroot", "--construct", "2*3^7"}).out, "    t = 2, 3, 4 : pas des unités"));
  EXPECT_TRUE(has_line(run({"primroot", "--construct", "22"}).out, "    t = 2 : pas une unité"));
  // Modulo 40487^2, 3 fails for q = 2 (3^((φ)/2) ≡ 1), so 9 does.
  const Outcome o = run({"primroot", "40487^2"});
  EXPECT_TRUE(has_line(o.out, "  9 = 3^2 : 3 échoue pour q = 2, donc 9 aussi")) << o.out;
  EXPECT_TRUE(has_line(o.out, "  6 = 2 · 3 : 2 et 3 échouent pour q = 2, donc 6 aussi")) << o.out;
}

// U(2) = {1}: no prime divides φ = 1, so nothing is claimed of 1^(φ/q); 1 generates it.
TEST(RootsExplained, TheTrivialGroup) {
  EXPECT_TRUE(has_line(run({"primroot", "2"}).out,
                       "  1 : φ = 1 n'a aucun facteur premier, U(2) = {1} est engendré par 1"));
  const Outcome built = run({"primroot", "--construct", "2"});
  EXPECT_TRUE(has_line(built.out, "  U(2) = {1} : 1 l'engendre.")) << built.out;
  EXPECT_EQ(built.out.find("donc 1 engendre"), std::string::npos) << built.out;
  // The header names G, H and N with their values, as the steps use the letters.
  EXPECT_TRUE(has_line(run({"dlog", "3", "7", "17"}).out,
                       "Logarithme discret de H = 7 en base G = 3 modulo N = 17 : le plus petit "
                       "x ≥ 0 tel que G^x ≡ H (mod N)"));
}

// A prime modulus is said to be prime, as order says it, not factored as "17 = 17".
TEST(RootsExplained, APrimeModulusIsSaidPrime) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"dlog", "3", "7", "17"},
                                               {"primroot", "17"},
                                               {"primroot", "--construct", "17"}}) {
    const Outcome o = run(args);
    EXPECT_TRUE(has_line(o.out, "Factorisation du module : 17 est premier")) << args[0] << o.out;
    EXPECT_EQ(o.out.find("17 = 17"), std::string::npos) << o.out;
  }
}

TEST(RootsExplained, NoCheckFailsOnTheseRuns) {
  const std::vector<std::string> cases[] = {
      {"primroot", "2"},
      {"primroot", "4"},
      {"primroot", "2^61-1"},
      {"primroot", "2^64-59"},
      {"primroot", "2^63"},
      {"primroot", "--construct", "2*3^30"},
      {"primroot", "--all", "2*5^4"},
      {"primroot", "--all", "8"},
      {"dlog", "2", "3", "2^61-1"},
      {"dlog", "7", "3", "2^64-59"},
      {"dlog", "5", "3", "2^40"},
      {"dlog", "5", "2^40-1", "2^40"},
      {"dlog", "2", "4", "3*5*7*11*13"},
  };
  for (const auto& args : cases) {
    const Outcome o = run(args);
    EXPECT_EQ(o.status, 0) << args.back();
    EXPECT_EQ(o.out.find("FAUX"), std::string::npos) << args.back() << "\n" << o.out;
  }
}

// The checks on their own: they accept the right answers and reject wrong ones.
TEST(RootsChecks, RejectWrongAnswers) {
  const u64 p = 40487;
  const explorer::Factorization fphi = {{2, 1}, {31, 1}, {653, 1}};
  EXPECT_TRUE(explorer::check_generator(5, p, p - 1, fphi).ok);
  EXPECT_FALSE(explorer::check_generator(4, p, p - 1, fphi).ok);
  EXPECT_FALSE(explorer::check_generator(5 + p, p, p - 1, fphi).ok);
  EXPECT_TRUE(explorer::check_minimal(5, p, p - 1, fphi));
  EXPECT_FALSE(explorer::check_minimal(7, p, p - 1, fphi));  // 5 < 7 generates
  const u64 p2 = p * p;
  const explorer::Factorization fphi2 = {{2, 1}, {31, 1}, {653, 1}, {40487, 1}};
  EXPECT_TRUE(explorer::check_minimal(10, p2, p * (p - 1), fphi2));
  EXPECT_FALSE(explorer::check_generator(5, p2, p * (p - 1), fphi2).ok);

  const explorer::Factorization f20 = {{2, 2}, {5, 1}};
  const std::vector<u64> roots50 = {3, 13, 17, 23, 27, 33, 37, 47};
  EXPECT_TRUE(explorer::check_all(50, 20, f20, roots50));
  std::vector<u64> missing(roots50.begin(), roots50.end() - 1);
  EXPECT_FALSE(explorer::check_all(50, 20, f20, missing));
  std::vector<u64> wrong = roots50;
  wrong[3] = 21;  // 21 = 11^2 mod 50 is a square
  EXPECT_FALSE(explorer::check_all(50, 20, f20, wrong));
  std::vector<u64> unsorted = roots50;
  std::swap(unsorted[0], unsorted[1]);
  EXPECT_FALSE(explorer::check_all(50, 20, f20, unsorted));

  EXPECT_TRUE(explorer::check_none(5, 15, 16, 4, arith64::factor(16)));
  EXPECT_FALSE(explorer::check_none(3, 7, 17, 16, arith64::factor(17)));
  // Modulo 11, 3 has order 5 (the squares): 2 is no square, 4 is one.
  EXPECT_TRUE(explorer::check_none(3, 2, 11, 5, arith64::factor(11)));
  EXPECT_FALSE(explorer::check_none(3, 4, 11, 5, arith64::factor(11)));
  EXPECT_FALSE(explorer::check_none(2, 4, 15, 4, arith64::factor(15)));
  // Modulo 21: 5 is not a power of 2 modulo 7, where 2 generates {1, 2, 4}.
  EXPECT_TRUE(explorer::check_none(2, 5, 21, 6, arith64::factor(21)));
  // Modulo 15: 7 ≡ 1 (mod 3) needs x even, 7 ≡ 2 (mod 5) needs x ≡ 1 (mod 4).
  EXPECT_TRUE(explorer::check_none(2, 7, 15, 4, arith64::factor(15)));
}

// in_subgroup against the list of G's powers, for every G and H of small prime powers (the
// non-cyclic U(2^k) included).
TEST(RootsChecks, SubgroupMembershipAgreesWithThePowers) {
  for (u64 pk : {4, 8, 16, 32, 64, 128, 9, 27, 81, 25, 125, 49, 11, 13}) {
    for (u64 g = 1; g < pk; ++g) {
      if (std::gcd(g, pk) != 1) continue;
      std::vector<bool> power(pk, false);
      u64 m = 0;
      u64 x = 1;
      do {
        power[x] = true;
        x = x * g % pk;
        ++m;
      } while (x != 1);
      for (u64 h = 1; h < pk; ++h) {
        if (std::gcd(h, pk) != 1) continue;
        EXPECT_EQ(explorer::in_subgroup(g, h, pk, m), power[h])
            << "g = " << g << ", h = " << h << ", modulo " << pk;
      }
    }
  }
}

}  // namespace
