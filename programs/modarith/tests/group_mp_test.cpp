// order, structure, primroot and dlog beyond 2^64 through the command line, in memory: quiet
// answers against gp, --factors and its refusals, the answer when a factorisation is
// incomplete, and the 64-bit texts unchanged by --factors.
#include "group_mp.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "explorer_run.hpp"
#include "gp.hpp"

namespace {

using explorer_test::has_line;
using explorer_test::Outcome;
using explorer_test::run;

// Cole's factorisation of 2^67 − 1.
const std::string cole = "193707721 761838257287";

// "φ λ d1 … dk" by gp, whose znstar lists the invariants from the largest.
std::string gp_structure(const std::string& n) {
  // For 2^67-1, cyc is [122366460885277320, 1206], so the line reads "147573951827644447920
  // 122366460885277320 1206 122366460885277320". c[1], the largest invariant, is λ, and the loop
  // runs backwards to list the smallest first. n must exceed 2: for 1 and 2 cyc is empty and c[1]
  // does not exist.
  return "my(n=" + n +
         ",c=znstar(n).cyc,s=Str(eulerphi(n),\" \",c[1]));forstep(i=#c,1,-1,s=Str(s,"
         "\" \",c[i]));s";
}

// gp's znlog, « aucune » for its [].
std::string gp_log(const std::string& h, const std::string& g, const std::string& n) {
  // The arguments come as H, G, N, while the command takes G, H, N: dlog 5 7 2^100 is matched by
  // gp_log("7", "5", "2^100").
  return "my(x=znlog(" + h + ",Mod(" + g + "," + n + ")));if(x==[],\"aucune\",x)";
}

TEST(GroupMpCommands, QuietAnswersMatchGp) {
  MODARITH_REQUIRE_GP();
  struct Case {
    std::vector<std::string> args;
    std::string gp;  // gp's expression for the expected line
  };
  // The two constant "aucune" need no computation: 2^67-1 is a product of two distinct odd primes,
  // so it has no primitive root, and the powers of 2 modulo it are 1, 2, 4, …, 2^66, among which 3
  // is missing. For 2*(2^61-1)^2 the gp loop climbs from g = 2 past each g that shares a factor
  // with n or has an order below φ(n), so it stops at the least root.
  const std::vector<Case> cases = {
      {{"order", "-q", "2", "2^67-1", "--factors", cole}, "znorder(Mod(2,2^67-1))"},
      {{"order", "-q", "3", "2^67-1", "--factors", cole}, "znorder(Mod(3,2^67-1))"},
      {{"order", "-q", "5", "2^127-1"}, "znorder(Mod(5,2^127-1))"},
      {{"order", "-q", "7", "(2^89-1)*2^5"}, "znorder(Mod(7,(2^89-1)*2^5))"},
      {{"structure", "-q", "2^67-1", "--factors", cole}, gp_structure("2^67-1")},
      {{"structure", "-q", "4*(2^61-1)^2", "--factors", "2^2 (2^61-1)^2"},
       gp_structure("4*(2^61-1)^2")},
      {{"primroot", "-q", "2^89-1"}, "lift(znprimroot(2^89-1))"},
      {{"primroot", "-q", "2*(2^61-1)^2", "--factors", "2 (2^61-1)^2"},
       "my(n=2*(2^61-1)^2,f=eulerphi(n),g=2);while(gcd(g,n)>1||znorder(Mod(g,n),f)<f,g++);g"},
      {{"primroot", "-q", "2^67-1", "--factors", cole}, "\"aucune\""},
      {{"dlog", "-q", "3", "12345", "2^89-1"}, "znlog(12345,Mod(3,2^89-1))"},
      {{"dlog", "-q", "2", "3", "2^67-1", "--factors", cole}, "\"aucune\""},
      // U(2^k) is not cyclic: 7 ≡ 3 (mod 4) has an order dividing that of 5, yet is no power.
      {{"dlog", "-q", "5", "7", "2^100"}, gp_log("7", "5", "2^100")},
      {{"dlog", "-q", "3", "11", "2^100"}, gp_log("11", "3", "2^100")},
      {{"dlog", "-q", "15", "7", "2^65"}, gp_log("7", "15", "2^65")},
  };
  std::vector<std::string> expressions;
  for (const Case& c : cases) expressions.push_back(c.gp);
  const std::vector<std::string> expected = modarith_testing::gp_lines(expressions);
  // This stops the test before the loop, which indexes expected by the position of the case and
  // would read past the end of a shorter list.
  ASSERT_EQ(expected.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Outcome o = run(cases[i].args);
    std::string shown;
    for (const std::string& a : cases[i].args) shown += a + ' ';
    EXPECT_EQ(o.out, expected[i] + "\n") << shown << o.err;
    EXPECT_EQ(o.status, 0) << shown << o.err;
  }
}

// gp's znlog takes minutes on these composite moduli: its powers check the answer instead, x
// below the order of G making it the least.
TEST(GroupMpCommands, LogarithmModuloACompositeChecksInGp) {
  MODARITH_REQUIRE_GP();
  const std::string n = "(2^61-1)*(2^31-1)*3^5";
  // Each factor may itself be an expression: spaces separate factors, so 2^31-1 needs no
  // parentheses, whereas a power of such a number does, as in (2^61-1)^2.
  const Outcome o = run({"dlog", "-q", "5", "5^50", n, "--factors", "3^5 2^31-1 2^61-1"});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string x = o.out.substr(0, o.out.size() - 1);
  // gp prints 1 only if both conditions hold: G^x is H, and x is below the order of G. Here that
  // leaves x = 50 alone, since 5 already has order 162 modulo 3^5.
  const std::vector<std::string> gp = modarith_testing::gp_lines(
      {"my(n=" + n + ",g=Mod(5,n));g^" + x + "==Mod(5^50,n)&&" + x + "<znorder(g)"});
  ASSERT_EQ(gp.size(), 1u);
  EXPECT_EQ(gp[0], "1") << x;
}

TEST(GroupMpCommands, ExplainedTextsEndWithTheAnswerAndSayEachPrimesStatus) {
  // The order can be seen by hand: 2^67 ≡ 1 modulo 2^67-1, and 67 is prime, so the order of 2 is
  // 67 and nothing smaller.
  const Outcome order = run({"order", "2", "2^67-1", "--factors", cole});
  EXPECT_EQ(order.status, 0) << order.err;
  EXPECT_TRUE(has_line(order.out, "ordre de 2 modulo 147573952589676412927 : 67")) << order.out;
  EXPECT_TRUE(has_line(order.out, "  donc l'ordre est exactement 67.")) << order.out;

  const Outcome root = run({"primroot", "2^89-1"});
  EXPECT_EQ(root.status, 0) << root.err;
  // Either status passes, because a prime above 2^64 is reported as proved or as probable
  // according to the time its certificate takes.
  EXPECT_TRUE(has_line(root.out, "  618970019642690137449562111 : probablement premier (BPSW)") ||
              has_line(root.out, "  618970019642690137449562111 : premier (prouvé)"))
      << root.out;
  EXPECT_TRUE(has_line(root.out, "  donc 3 est la plus petite racine primitive.")) << root.out;

  const Outcome built = run({"primroot", "--construct", "2^89-1"});
  EXPECT_EQ(built.status, 0) << built.err;
  // Only the heading is checked, as a constructed root need not be the smallest one.
  EXPECT_NE(built.out.find("racine primitive construite modulo 618970019642690137449562111 : "),
            std::string::npos);

  // The absence of a logarithm is a complete answer, hence status 0.
  const Outcome none = run({"dlog", "2", "3", "2^67-1", "--factors", cole});
  EXPECT_EQ(none.status, 0) << none.err;
  EXPECT_TRUE(has_line(none.out, "logarithme de 3 en base 2 modulo 147573952589676412927 : aucun"))
      << none.out;
}

// Expected values from gp: znstar(2^67-1).cyc, znprimroot(2^89-1), znlog(12345, Mod(3, 2^89-1)).
TEST(GroupMpCommands, JsonWritesIntegersAsDecimalStrings) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> parts;
  };
  // Only the telling fragments are compared. For 2^67-1 = p·q the invariants are gcd(p-1, q-1) =
  // 1206 and lcm(p-1, q-1) = 122366460885277320. A missing root or logarithm is null, not a
  // string, and the order of G is still given beside it.
  const std::vector<Case> cases = {
      {{"order", "--json", "2", "2^67-1", "--factors", cole},
       {"\"n\":\"147573952589676412927\",\"ordre\":\"67\"",
        "{\"p\":\"193707721\",\"e\":\"1\",\"statut\":\"prouve\"}"}},
      {{"structure", "--json", "2^67-1", "--factors", cole},
       {"\"facteurs_invariants\":[\"1206\",\"122366460885277320\"]"}},
      {{"primroot", "--json", "2^89-1"},
       {"\"variante\":\"plus_petite\",\"racine\":\"3\"", "\"premiers_phi\":[\"2\",\"3\","}},
      {{"primroot", "--json", "2^67-1", "--factors", cole}, {"\"racine\":null"}},
      {{"dlog", "--json", "3", "12345", "2^89-1"},
       {"\"x\":\"313568898202173276348660521\",\"ordre\":\"618970019642690137449562110\""}},
      {{"dlog", "--json", "2", "3", "2^67-1", "--factors", cole}, {"\"x\":null,\"ordre\":\"67\""}},
  };
  for (const Case& c : cases) {
    const Outcome o = run(c.args);
    EXPECT_EQ(o.status, 0) << c.args[0] << o.err;
    for (const std::string& part : c.parts) EXPECT_NE(o.out.find(part), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("\"verifie\":true}\n"), std::string::npos) << o.out;
  }
}

TEST(GroupMpCommands, WrongFactorsAreRefusedWithOneFrenchLine) {
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  // Some lists break two rules, and the expected message fixes which one is reported: 761838257289
  // is a multiple of 3 and also spoils the product, yet primality is named; the repeated prime is
  // likewise named before the wrong product. In the last two cases the number shares a prime with
  // 2^67-1, so it has no inverse.
  const std::vector<Case> cases = {
      {{"order", "2", "2^67-1", "--factors", "193707721 761838257289"}, "n'est pas premier"},
      {{"order", "2", "2^67-1", "--factors", "193707721 3"}, "n'est pas N = 147573952589676412927"},
      {{"structure", "2^67-1", "--factors", "193707721 193707721 3"}, "est répété"},
      {{"primroot", "100", "--factors", "2^2 5"}, "n'est pas N = 100"},
      {{"dlog", "2", "3", "2^67-1", "--factors", "x"}, "--factors"},
      {{"primroot", "--all", "2^89-1"}, "N ≤ 10^7 seulement"},
      {{"order", "193707721", "2^67-1"}, "n'est pas une unité"},
      {{"dlog", "2", "761838257287*2", "2^67-1"}, "n'est pas une unité"},
  };
  for (const Case& c : cases) {
    const Outcome o = run(c.args);
    std::string shown;
    for (const std::string& a : c.args) shown += a + ' ';
    EXPECT_EQ(o.status, 2) << shown;
    EXPECT_EQ(o.out, "") << shown;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << shown << ": " << o.err;
    // The first newline must be the last character, so the message is a single line. An empty text
    // would pass this comparison, since both sides are then npos, but it fails the search just
    // above.
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << shown << ": " << o.err;
  }
}

TEST(GroupMpCommands, TheSixtyFourBitTextsStayWithFactorsGiven) {
  // The first list spells out its type so that the loop can deduce the element type; the other
  // lists convert to it.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"order", "3", "100"},
                                               {"structure", "100"},
                                               {"primroot", "50"},
                                               {"dlog", "3", "7", "100"}}) {
    std::vector<std::string> with = args;
    with.insert(with.end(), {"--factors", "2^2 5^2"});
    // primroot runs on 50 = 2·5^2, because 100 has no primitive root, so the factor list just
    // appended is replaced.
    if (args[0] == "primroot") with.back() = "2 5^2";
    const Outcome plain = run(args), given = run(with);
    EXPECT_EQ(plain.out, given.out) << args[0];
    EXPECT_EQ(plain.status, given.status) << args[0];
  }
}

// The answer when a factorisation is left incomplete: which number, what is left, status 5.
TEST(GroupMpCommands, IncompleteFactorisationSaysWhichNumberInEachForm) {
  // The group is filled in by hand with 2^128+1 wholly unfactored, so the test depends on no time
  // limit.
  explorer::mp::Group g;
  g.n = explorer::mp::Int("340282366920938463463374607431768211457");
  g.unfactored = g.n;
  g.name = "N";
  g.left = g.n;
  // Form 0 is the explained text, 1 the quiet line, 2 the JSON.
  for (int form = 0; form < 3; ++form) {
    std::string out, err;
    std::istringstream in;
    console::Writer o(out), e(err);
    // The status starts as exit_ok, so the check below proves that write_incomplete() itself sets
    // it.
    explorer::Session s{o, e, in, false, false, explorer::exit_ok, {}, false, 0};
    s.quiet = form == 1;
    s.json = form == 2;
    s.width = 0;
    explorer::mp::write_incomplete(s, "order", "Ordre de 3 modulo N", g);
    o.flush();
    EXPECT_EQ(s.status, explorer::exit_incomplete);
    EXPECT_NE(out.find("340282366920938463463374607431768211457"), std::string::npos) << out;
    if (form == 1) {
      // The number appears twice, as N and as what is left, because no factor was split off.
      EXPECT_EQ(out,
                "incomplet : N = 340282366920938463463374607431768211457 non factorisé, reste "
                "340282366920938463463374607431768211457\n");
    }
    if (form == 2) {
      EXPECT_NE(out.find("\"incomplet\":{\"nombre\":"), std::string::npos) << out;
    }
  }
}

}  // namespace
