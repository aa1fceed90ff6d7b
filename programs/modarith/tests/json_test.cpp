// --json through the command line, in memory: each command's object read back by a JSON parser
// and checked by arithmetic of the test's own (brute force on small moduli, gp on large ones),
// every integer a decimal string, and --batch as JSON Lines with its errors in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <numeric>
#include <string>
#include <vector>

#include "arith64/factor.hpp"
#include "explorer_run.hpp"
#include "gp.hpp"

namespace {

using arith64::u128;
using arith64::u64;
using explorer_test::lines;
using explorer_test::run;
using nlohmann::json;

constexpr u64 p64 = 18446744073709551557u;  // 2^64 − 59, prime

// Both factors stay below n, so their product fits in 128 bits even for p64. Starting from 1 % n
// makes the result 0, not 1, when n = 1.
u64 power(u64 a, u64 e, u64 n) {
  u128 r = 1 % n, b = a % n;
  for (; e != 0; e >>= 1, b = b * b % n)
    if (e & 1) r = r * b % n;
  return static_cast<u64>(r);
}

// The order of a modulo n by walking its powers: small n only.
u64 brute_order(u64 a, u64 n) {
  // a must be prime to n, otherwise the powers never reach 1 and the loop does not end. For 2
  // modulo 7 the walk is 2, 4, 1, so k = 3. Writing 1 % n makes n = 1 stop at once with order 1.
  u64 k = 1;
  for (u64 x = a % n; x != 1 % n; x = static_cast<u64>(u128{x} * a % n)) ++k;
  return k;
}

// Counting from 1 to n inclusive makes φ(1) = 1, since gcd(1, 1) = 1.
u64 brute_phi(u64 n) {
  u64 c = 0;
  for (u64 a = 1; a <= n; ++a) c += std::gcd(a, n) == 1;
  return c;
}

// The least common multiple of the orders of all units. Modulo 8 the orders are 1, 2, 2, 2, so λ =
// 2 while φ = 4. For n = 1 the loop is empty and the result is 1.
u64 brute_lambda(u64 n) {
  u64 l = 1;
  for (u64 a = 1; a < n; ++a)
    if (std::gcd(a, n) == 1) l = std::lcm(l, brute_order(a, n));
  return l;
}

// get<std::string> throws when the value is a JSON number, so every figure read through here is
// also checked to be a string.
u64 integer(const json& v) {
  return std::stoull(v.get<std::string>());
}

// The one object a command wrote, with its line ended and nothing on standard error.
json object_of(std::vector<std::string> args) {
  // The option goes right after the command name unless the caller has already placed it, so it is
  // never given twice. args is taken by value because of this insertion.
  if (std::find(args.begin(), args.end(), "--json") == args.end())
    args.insert(args.begin() + 1, "--json");
  // Only for commands that answer with one object. scan without --summary and --batch write
  // several lines, and their tests call run directly.
  const explorer_test::Outcome r = run(args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(lines(r.out).size(), 1u) << r.out;
  const json o = json::parse(r.out);
  EXPECT_EQ(o["commande"], args[0]);
  EXPECT_EQ(o["verifie"], true);
  return o;
}

// Every gp expression prints 1.
void expect_gp_true(const std::vector<std::string>& expressions) {
  // gp prints 1 for a true comparison, so callers join all they claim about one case with && into
  // a single expression.
  const std::vector<std::string> got = modarith_testing::gp_lines(expressions);
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], "1") << expressions[i];
}

// "[2, 5]", as gp prints a vector.
std::string gp_vector(const json& list, const char* key = nullptr) {
  // With a key, the list holds objects and that field is taken from each; without one, the
  // elements are the strings themselves. A length above 1 means something already follows the
  // bracket, and an empty list gives "[]".
  std::string s = "[";
  for (const json& v : list) {
    if (s.size() > 1) s += ", ";
    s += (key ? v[key] : v).get<std::string>();
  }
  return s + "]";
}

// No integer is a JSON number, whatever the depth: a reader keeping doubles loses no digit.
void expect_no_number(const json& v, const std::string& where) {
  // Goes down through arrays and objects and builds a path on the way, such as order/temoins/[]/q,
  // so a failure names the field at fault.
  if (v.is_number()) ADD_FAILURE() << where << " is a JSON number";
  if (v.is_structured())
    for (auto it = v.begin(); it != v.end(); ++it)
      expect_no_number(*it, where + "/" + (v.is_object() ? it.key() : "[]"));
}

TEST(Json, EveryCommandWritesIntegersAsStrings) {
  // The list includes queries whose answer is empty or null, such as a root modulo 12 or a
  // logarithm of 7 in base 2 modulo 15, because those take other shapes than an ordinary result.
  const std::vector<std::vector<std::string>> queries = {
      {"factor", "18446744073709551615"},
      {"order", "2", "18446744073709551557"},
      {"structure", "100"},
      {"orders", "15"},
      {"primroot", "40487"},
      {"primroot", "--all", "18"},
      {"primroot", "--construct", "12"},
      {"dlog", "3", "13", "17"},
      {"dlog", "2", "7", "15"},
      {"jacobi", "-3", "35"},
      {"scan", "--summary", "1", "100"},
      {"stats", "100"},
      {"inverse", "17", "30"},
      {"crt", "1", "4", "2", "6"},
      {"isprime", "2047"},
      {"isprime", "--liars", "561"},
  };
  for (const auto& q : queries) {
    SCOPED_TRACE(q[0]);
    expect_no_number(object_of(q), q[0]);
  }
}

TEST(Json, OrderGivesEachPrimeOfKWithItsPower) {
  MODARITH_REQUIRE_GP();
  // 1 modulo 7 has order 1 and so no prime to show, while p64 − 1 ≡ −1 has order 2. The other two
  // have larger orders.
  const std::vector<std::pair<u64, u64>> cases = {{3, 100}, {1, 7}, {2, p64}, {p64 - 1, p64}};
  std::vector<std::string> gp;
  for (const auto& [a, n] : cases) {
    const json o = object_of({"order", std::to_string(a), std::to_string(n)});
    EXPECT_EQ(integer(o["a"]), a);
    EXPECT_EQ(integer(o["n"]), n);
    const u64 k = integer(o["ordre"]);
    EXPECT_EQ(power(a, k, n), 1u);
    for (const json& w : o["temoins"]) {
      const u64 q = integer(w["q"]);
      ASSERT_EQ(k % q, 0u);
      // a^k ≡ 1 with a^(k/q) ≢ 1 for each prime q of k proves that k is the order. For 3 modulo
      // 100, k = 20: 3^10 ≡ 49 and 3^4 ≡ 81. gp then confirms that no prime of k is left out.
      EXPECT_EQ(integer(w["puissance"]), power(a, k / q, n));
      EXPECT_NE(integer(w["puissance"]), 1u);
    }
    gp.push_back("znorder(Mod(" + std::to_string(a) + ", " + std::to_string(n) +
                 ")) == " + std::to_string(k) + " && Str(Vec(factor(" + std::to_string(k) +
                 ")[,1])) == \"" + gp_vector(o["temoins"], "q") + "\"");
  }
  expect_gp_true(gp);
}

TEST(Json, FactorGivesPrimesExponentsAndMethods) {
  MODARITH_REQUIRE_GP();
  // 7 · 1000003^2: 7 falls to trial division, the square to the perfect-power test.
  const json small = object_of({"factor", "7000042000063"});
  EXPECT_EQ(small["facteurs"], json::parse(R"([{"p":"7","e":"1","methode":"division"},
                                               {"p":"1000003","e":"2","methode":"puissance"}])"));
  EXPECT_EQ(object_of({"factor", "1"})["facteurs"], json::array());
  std::vector<std::string> gp;
  // In turn: 2^64 − 1 with several small primes, a prime, the square of 2^31 − 1, and 1000000007 ·
  // 1000000009, whose two factors are close together.
  for (const char* n : {"18446744073709551615", "18446744073709551557", "4611686014132420609",
                        "1000000016000000063"}) {
    const json o = object_of({"factor", n});
    std::string matrix;
    for (const json& f : o["facteurs"]) {
      matrix += (matrix.empty() ? "" : "; ") + f["p"].get<std::string>() + ", " +
                f["e"].get<std::string>();
      // Which method finds a factor is left open here; the name only has to be one of these five.
      const std::string m = f["methode"];
      EXPECT_TRUE(m == "division" || m == "rho" || m == "ecm" || m == "puissance" || m == "reste")
          << m;
    }
    // Rows joined by ";" already form a gp matrix, but a prime has a single row, which gp reads as
    // a vector. Mat turns that into the one-row matrix that factor returns.
    gp.push_back("factor(" + std::string(n) + ") == Mat([" + matrix + "])");
  }
  expect_gp_true(gp);
}

TEST(Json, StructureGivesInvariantsAndAnElementOfEachOrder) {
  // U(100) ≅ C(2) × C(20): φ = 40, λ = 20.
  const json hundred = object_of({"structure", "100"});
  EXPECT_EQ(hundred["phi"], "40");
  EXPECT_EQ(hundred["lambda"], "20");
  EXPECT_EQ(hundred["facteurs_invariants"], json::parse(R"(["2", "20"])"));
  ASSERT_EQ(hundred["elements"].size(), 2u);
  // The elements are matched with the invariants by position: the first has order 2, the second
  // order 20.
  EXPECT_EQ(brute_order(integer(hundred["elements"][0]), 100), 2u);
  EXPECT_EQ(brute_order(integer(hundred["elements"][1]), 100), 20u);
  EXPECT_EQ(object_of({"structure", "2"})["facteurs_invariants"], json::array());

  // The requirement comes after the checks made by hand, which need no gp.
  MODARITH_REQUIRE_GP();
  std::vector<std::string> gp;
  for (const char* n : {"18446744073709551557", "1639197169", "5040"}) {
    const json o = object_of({"structure", n});
    // gp lists the cyclic factors from the largest down and the JSON from the smallest up, hence
    // Vecrev. For 5040 gp has 12, 12, 2, 2, 2 and the object must read 2, 2, 2, 12, 12.
    std::string e = "my(z = znstar(" + std::string(n) + ")); eulerphi(" + n +
                    ") == " + o["phi"].get<std::string>() +
                    " && lcm(concat(z.cyc, [1])) == " + o["lambda"].get<std::string>() +
                    " && Str(Vecrev(z.cyc)) == \"" + gp_vector(o["facteurs_invariants"]) + "\"";
    for (std::size_t i = 0; i < o["elements"].size(); ++i)
      e += " && znorder(Mod(" + o["elements"][i].get<std::string>() + ", " + n +
           ")) == " + o["facteurs_invariants"][i].get<std::string>();
    gp.push_back(e);
  }
  expect_gp_true(gp);
}

TEST(Json, PrimrootGivesTheRootAndThePrimesOfPhi) {
  // 40487 − 1 = 2 · 31 · 653; 2, 3 and 4 are not roots (4 is a square), 5 is.
  const json least = object_of({"primroot", "40487"});
  EXPECT_EQ(least["variante"], "plus_petite");
  EXPECT_EQ(least["racine"], "5");
  EXPECT_EQ(least["phi"], "40486");
  EXPECT_EQ(least["premiers_phi"], json::parse(R"(["2", "31", "653"])"));
  // Showing that 2, 3 and 4 fail is what makes 5 the least root and not just a root.
  for (u64 g = 2; g < 5; ++g) EXPECT_NE(brute_order(g, 40487), 40486u);
  EXPECT_EQ(brute_order(5, 40487), 40486u);

  const json built = object_of({"primroot", "--construct", "1639197169"});  // 40487^2
  EXPECT_EQ(built["variante"], "construite");
  EXPECT_EQ(built["phi"], "1639156682");
  const u64 g = integer(built["racine"]), n = 1639197169, phi = 1639156682;
  // φ = 40487 · 40486, so its primes are those of 40486 plus 40487 itself. That last one matters:
  // 5 is a root modulo 40487 but not modulo its square, since 5^40486 ≡ 1 there.
  for (u64 q : {2u, 31u, 653u, 40487u}) EXPECT_NE(power(g, phi / q, n), 1u) << q;

  // U(18) = {1, 5, 7, 11, 13, 17}: 5 and 11 have order 6.
  const json all = object_of({"primroot", "--all", "18"});
  EXPECT_EQ(all["racines"], json::parse(R"(["5", "11"])"));
  EXPECT_EQ(all["nombre"], "2");

  // U(12) ≅ C(2) × C(2): no root, in each variant.
  EXPECT_EQ(object_of({"primroot", "12"})["racine"], nullptr);
  // Each variant reports the absence of a root in its own way: a null root, the invariants that
  // show why, or an empty list.
  EXPECT_EQ(object_of({"primroot", "--construct", "12"})["facteurs_invariants"],
            json::parse(R"(["2", "2"])"));
  EXPECT_EQ(object_of({"primroot", "--all", "12"})["racines"], json::array());
}

TEST(Json, DlogGivesXAndTheOrderOfG) {
  // 3^4 = 81 = 4 · 17 + 13, and 3 generates U(17).
  const json found = object_of({"dlog", "3", "13", "17"});
  EXPECT_EQ(found["x"], "4");
  EXPECT_EQ(found["ordre"], "16");
  EXPECT_EQ(found["puissance"], "13");
  // 2 has order 4 modulo 15, and its powers 1, 2, 4, 8 miss 7: no x, and 7^4 ≡ 1.
  const json none = object_of({"dlog", "2", "7", "15"});
  EXPECT_EQ(none["x"], nullptr);
  EXPECT_EQ(none["ordre"], "4");
  EXPECT_EQ(none["puissance"], "1");

  const u64 x = 123456789012345, h = power(2, x, p64);
  const json big = object_of({"dlog", "2", std::to_string(h), std::to_string(p64)});
  const u64 m = integer(big["ordre"]);
  EXPECT_EQ(power(2, integer(big["x"]), p64), h);
  // The power above would also accept x plus a multiple of the order; this requires the answer
  // reduced modulo m. gp confirms m separately below.
  EXPECT_EQ(x % m, integer(big["x"]));
  MODARITH_REQUIRE_GP();
  expect_gp_true({"znorder(Mod(2, " + std::to_string(p64) + ")) == " + std::to_string(m)});
}

TEST(Json, JacobiGivesTheSymbolAtEachPrime) {
  // (−3/5) = −1 (−3 ≡ 2 is no square mod 5), (−3/7) = 1 (−3 ≡ 4); 63 = 3^2 · 7, (2/3) = −1.
  EXPECT_EQ(object_of({"jacobi", "-3", "35"}),
            json::parse(R"({"commande":"jacobi","a":"-3","n":"35","symbole":"-1",
                "temoins":[{"p":"5","e":"1","symbole":"-1"},{"p":"7","e":"1","symbole":"1"}],
                "verifie":true})"));
  const json o = object_of({"jacobi", "2", "63"});
  EXPECT_EQ(o["symbole"], "1");
  // The witness holds the symbol at the prime alone, without applying the exponent. The total is
  // (−1)² · (2/7) = 1 · 1 = 1.
  EXPECT_EQ(o["temoins"][0], json::parse(R"({"p":"3","e":"2","symbole":"-1"})"));
}

TEST(Json, OrdersCountsEachOrder) {
  // Orders modulo 7: 1 → 1; 6 → 2; 2, 4 → 3; 3, 5 → 6 (the two generators).
  EXPECT_EQ(object_of({"orders", "7"}),
            json::parse(R"({"commande":"orders","n":"7","phi":"6","lambda":"6",
                "ordres":[{"ordre":"1","nombre":"1"},{"ordre":"2","nombre":"1"},
                          {"ordre":"3","nombre":"2"},{"ordre":"6","nombre":"2"}],
                "generateurs":"2","verifie":true})"));
  const json o = object_of({"orders", "360"});
  std::map<u64, u64> counts;
  for (u64 a = 1; a < 360; ++a)
    if (std::gcd(a, u64{360}) == 1) ++counts[brute_order(a, 360)];
  // The sizes are compared first so that a missing order is noticed. In the loop, an order that
  // does not occur would read a count of 0 from the map.
  ASSERT_EQ(o["ordres"].size(), counts.size());
  for (const json& c : o["ordres"]) EXPECT_EQ(counts[integer(c["ordre"])], integer(c["nombre"]));
  // U(360) has φ = 96 and λ = 12, so no element reaches order φ.
  EXPECT_EQ(o["generateurs"], "0");
}

TEST(Json, ScanLinesRecordsAndSummary) {
  const explorer_test::Outcome r = run({"scan", "--json", "1", "30"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> got = lines(r.out);
  ASSERT_EQ(got.size(), 30u);
  for (u64 n = 1; n <= 30; ++n) {
    const json o = json::parse(got[n - 1]);
    const u64 phi = n == 1 ? 1 : brute_phi(n), lambda = n == 1 ? 1 : brute_lambda(n);
    // The whole object is compared, so an extra or missing field fails too. λ divides φ, which
    // makes q an exact integer.
    EXPECT_EQ(o, json({{"n", std::to_string(n)},
                       {"phi", std::to_string(phi)},
                       {"lambda", std::to_string(lambda)},
                       {"q", std::to_string(phi / lambda)}}));
  }
  // q = φ/λ first exceeds 1 at 8 (2), then 24 (4).
  const explorer_test::Outcome records = run({"scan", "--json", "--records", "1", "30"});
  // A record has to be strictly greater: 12 also has q = 4/2 = 2 but only repeats the value of 8,
  // so it is absent.
  EXPECT_EQ(records.out,
            "{\"n\":\"8\",\"phi\":\"4\",\"lambda\":\"2\",\"q\":\"2\"}\n"
            "{\"n\":\"24\",\"phi\":\"8\",\"lambda\":\"2\",\"q\":\"4\"}\n");

  u64 noncyclic = 0, phi_sum = 0, lambda_sum = 0, q_max = 0, q_max_n = 0;
  for (u64 n = 1; n <= 200; ++n) {
    const u64 phi = n == 1 ? 1 : brute_phi(n), lambda = n == 1 ? 1 : brute_lambda(n);
    noncyclic += phi != lambda;
    phi_sum += phi;
    lambda_sum += lambda;
    // The strict comparison keeps the smallest n that reaches the maximum, which is the one the
    // summary must name. The comma keeps both assignments under the condition.
    if (phi / lambda > q_max) q_max = phi / lambda, q_max_n = n;
  }
  const json summary = object_of({"scan", "--json", "--summary", "1", "200"});
  EXPECT_EQ(integer(summary["non_cycliques"]), noncyclic);
  EXPECT_EQ(integer(summary["somme_phi"]), phi_sum);
  EXPECT_EQ(integer(summary["somme_lambda"]), lambda_sum);
  EXPECT_EQ(integer(summary["q_max"]), q_max);
  EXPECT_EQ(integer(summary["n_q_max"]), q_max_n);

  // Two output formats at once are refused with status 2.
  EXPECT_EQ(run({"scan", "--json", "--csv", "1", "30"}).status, 2);
}

TEST(Json, StatsCountsPrimesBySmallestRoot) {
  std::map<u64, u64> counts;
  u64 primes = 0, largest = 0, largest_p = 0;
  // Starting at 3 leaves out 2, so the total expected from the command counts odd primes only.
  // φ(p) = p − 1 serves as the primality test.
  for (u64 p = 3; p < 1000; p += 2) {
    if (brute_phi(p) != p - 1) continue;
    u64 g = 2;
    while (brute_order(g, p) != p - 1) ++g;
    ++counts[g];
    ++primes;
    // With a strict comparison, the prime kept is the smallest one that has the largest root.
    if (g > largest) largest = g, largest_p = p;
  }
  const json o = object_of({"stats", "--json", "1000"});
  EXPECT_EQ(integer(o["x"]), 1000u);
  EXPECT_EQ(integer(o["premiers"]), primes);
  ASSERT_EQ(o["racines"].size(), counts.size());
  for (const json& c : o["racines"]) EXPECT_EQ(counts[integer(c["racine"])], integer(c["nombre"]));
  EXPECT_EQ(integer(o["plus_grande_racine"]), largest);
  EXPECT_EQ(integer(o["premier_de_la_plus_grande"]), largest_p);
}

TEST(Json, BatchIsJsonLinesWithErrorsOnTheirLine) {
  const explorer_test::Outcome r =
      run({"order", "--batch", "--json"}, "3 100\n\n2 4\n5\n2 18446744073709551557\n3 x\n");
  // One bad line is enough for status 2, yet the good queries are still answered, and the errors
  // go to the same output as the answers.
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> got = lines(r.out);
  ASSERT_EQ(got.size(), 5u) << r.out;
  std::vector<json> objects;
  for (const std::string& l : got) objects.push_back(json::parse(l));
  EXPECT_EQ(objects[0]["ordre"], "20");
  // Blank lines are skipped but counted, so a reader matches each error to its query.
  for (auto [i, line] : {std::pair{1, 3}, std::pair{2, 4}, std::pair{4, 6}}) {
    EXPECT_EQ(objects[i].size(), 2u) << got[i];
    EXPECT_TRUE(objects[i]["erreur"].is_string()) << got[i];
    // The line number is a plain JSON number, unlike the integers of the answers, which are
    // strings.
    EXPECT_EQ(objects[i]["ligne"], line) << got[i];
  }
  EXPECT_NE(objects[1]["erreur"].get<std::string>().find("pgcd(2, 4) = 2"), std::string::npos);
  // 2^64 − 60, exact: as a double it would read 2^64.
  EXPECT_EQ(objects[3]["ordre"], "18446744073709551556");
}

TEST(Json, InvalidUtf8InAnErrorStillMakesJson) {
  // The bytes ff and fe never occur in valid UTF-8, and the parser throws on such bytes inside a
  // string. That the parse succeeds shows the message was made valid before it was written.
  const explorer_test::Outcome r = run({"factor", "--batch", "--json"}, "\xff\xfe\n");
  ASSERT_EQ(lines(r.out).size(), 1u);
  const json o = json::parse(r.out);
  EXPECT_EQ(o["ligne"], 1);
}

}  // namespace
