// combine: slices of scan --summary --json merged into the summary of their union.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "explorer_run.hpp"
#include "temp_file.hpp"

namespace {

using explorer_test::Outcome;
using explorer_test::run;
using modarith_testing::TempFile;

// Runs scan over a … b and hands back its one line of JSON. The status check is an EXPECT because
// the function returns a value, so a failed scan is reported with its standard error and the
// output still goes on to the caller.
std::string slice_json(const std::string& a, const std::string& b) {
  const Outcome o = run({"scan", "--summary", "--json", a, b});
  EXPECT_EQ(o.status, 0) << o.err;
  return o.out;
}

// The files of the slices, in the order given.
struct Slices {
  // files[i] holds the slice bounds[i]: the overlap and gap tests count on this to name the right
  // path in the messages they expect.
  std::vector<std::unique_ptr<TempFile>> files;
  using Bounds = std::vector<std::pair<std::string, std::string>>;
  explicit Slices(const Bounds& bounds) {
    for (const auto& [a, b] : bounds) files.push_back(std::make_unique<TempFile>(slice_json(a, b)));
  }
  // head is a copy, so one Slices can serve several command lines, the paths always coming after
  // the options.
  std::vector<std::string> args(std::vector<std::string> head) const {
    for (const auto& f : files) head.push_back(f->path());
    return head;
  }
};

// The same object with "commande":"combine" and "tranches" as scan's, for the union in one run.
std::string as_one_scan(std::string line, const std::string& parts) {
  // The comma in front of "tranches" is part of what is cut, so the object stays well formed, and
  // the closing quote keeps "3" from matching "30".
  const std::string command = "\"commande\":\"combine\"";
  const std::string count = ",\"tranches\":\"" + parts + "\"";
  const auto c = line.find(command);
  const auto t = line.find(count);
  // A missing field gives a text that no scan prints, so the caller's comparison fails and shows
  // the line instead of replace throwing on npos.
  if (c == std::string::npos || t == std::string::npos) return "missing fields: " + line;
  // Erasing first leaves c valid as long as "commande" stands before "tranches" in the line; the
  // other way round, c would be off by count.size().
  line.erase(t, count.size());
  return line.replace(c, command.size(), "\"commande\":\"scan\"");
}

TEST(Combine, SlicesInAnyOrderReadAsOneRun) {
  // Out of order, and of unequal sizes: 1 … 2000 from the README's two slices of 1000, the
  // second split again.
  const Slices slices({{"1001", "1500"}, {"1", "1000"}, {"1501", "2000"}});
  // The five quiet numbers are the count of non-cyclic n, the sum of φ, the sum of λ, the largest
  // q, and the first n that reaches it. They are compared with constants and then with a direct
  // scan, so a mistake shared by scan and combine still shows.
  const Outcome quiet = run(slices.args({"combine", "-q"}));
  EXPECT_EQ(quiet.out, "1490 1216588 634588 48 1365\n");
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.out, run({"scan", "--summary", "-q", "1", "2000"}).out);

  const Outcome json = run(slices.args({"combine", "--json"}));
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(as_one_scan(json.out, "3"), slice_json("1", "2000"));

  const Outcome text = run(slices.args({"combine"}));
  EXPECT_EQ(text.out, "3 tranches réunies, sans trou ni chevauchement :\n" +
                          run({"scan", "--summary", "1", "2000"}).out);
}

// 281155 … 412226 reaches its largest q, 5184, at 319865 in its first half and again at 411255
// in its second: the first n wins whichever file comes first, and a combined summary combines
// again with the others.
TEST(Combine, TieKeepsTheFirstNAndCombinedSummariesCombineAgain) {
  // The half holding 411255 is given first, so keeping the first tie read, rather than the
  // smallest n, would print 411255.
  const Slices halves({{"346691", "412226"}, {"281155", "346690"}});
  const Outcome o = run(halves.args({"combine", "-q"}));
  EXPECT_EQ(o.out, "115349 27625067122 9507265998 5184 319865\n");

  // An ASSERT, since this output becomes an input below and a failure here would make the later
  // messages misleading.
  const Outcome first = run(halves.args({"combine", "--json"}));
  ASSERT_EQ(first.status, 0);
  TempFile combined(first.out);
  const Slices after(Slices::Bounds{{"412227", "500000"}});
  const Outcome again = run(after.args({"combine", "--json", combined.path()}));
  EXPECT_EQ(again.status, 0) << again.err;
  // The count is of the original slices, not of the files read: the combined summary stands for 2
  // and the new slice adds 1, hence 3.
  EXPECT_EQ(as_one_scan(again.out, "3"), slice_json("281155", "500000"));
}

// Sums of slices far beyond 2^64 add exactly; read from standard input.
TEST(Combine, SumsPastTwoToTheSixtyFourAddExactly) {
  // 2^64 − 1 twice, and 2^100 + 1 twice; 3 and 5 are prime, so q = 1 is reached first at a.
  const std::string input =
      "{\"commande\":\"scan\",\"a\":\"3\",\"b\":\"4\",\"non_cycliques\":\"0\","
      "\"somme_phi\":\"1267650600228229401496703205377\","
      "\"somme_lambda\":\"18446744073709551615\",\"q_max\":\"1\",\"n_q_max\":\"3\","
      "\"verifie\":true}\n"
      "\n"
      "{\"commande\":\"scan\",\"a\":\"5\",\"b\":\"6\",\"non_cycliques\":\"0\","
      "\"somme_phi\":\"1267650600228229401496703205377\","
      "\"somme_lambda\":\"18446744073709551615\",\"q_max\":\"1\",\"n_q_max\":\"5\","
      "\"verifie\":true}\n";
  // Doubled, the sums are 2^101 + 2 and 2^65 − 2, both past 64 bits. They are not the true sums
  // (φ(3) + φ(4) is 4), and status 0 is still expected, so the test needs combine to add them
  // without recomputing. The blank line between the slices is passed over.
  const Outcome o = run({"combine", "-q"}, input);
  EXPECT_EQ(o.out, "0 2535301200456458802993406410754 36893488147419103230 1 3\n");
  EXPECT_EQ(o.status, 0) << o.err;
  // "-" names standard input, just as giving no file does.
  EXPECT_EQ(run({"combine", "-q", "-"}, input).out, o.out);
}

// A slice whose own check failed, or a q_max that its n does not reach, marks the union.
TEST(Combine, AFailedCheckCarriesOver) {
  const std::string slice = slice_json("1", "100");
  const auto at = slice.find("\"verifie\":true");
  // replace would throw on npos, so a change in the JSON's spelling must stop the test here.
  ASSERT_NE(at, std::string::npos);
  std::string unverified = slice;
  unverified.replace(at, 14, "\"verifie\":false");
  Outcome o = run({"combine", "-q"}, unverified);
  // The numbers are still printed, with the mark after them; status 3 tells this from the refusals
  // below, which print nothing and give 2.
  EXPECT_EQ(o.out, "50 3044 2184 8 80 *** FAUX ***\n");
  EXPECT_EQ(o.status, 3);

  // q(81) = 1, not 8.
  std::string wrong_n = slice;
  const auto n = wrong_n.find("\"n_q_max\":\"80\"");
  ASSERT_NE(n, std::string::npos);
  // 81 lies inside 1 … 100 and has as many digits as 80, so the range test passes and only the
  // value of q can give the line away. At 80, φ = 32 and λ = 4 give q = 8.
  wrong_n.replace(n, 14, "\"n_q_max\":\"81\"");
  o = run({"combine", "-q"}, wrong_n);
  EXPECT_EQ(o.out, "50 3044 2184 8 81 *** FAUX ***\n");
  EXPECT_EQ(o.status, 3);
}

TEST(Combine, RefusesOverlapsGapsAndWhatIsNotASlice) {
  // The later slice is given first, yet the message names the slices by increasing bounds: 1 … 600
  // is files[1]. The overlap runs from the larger start, 501, to the smaller end, 600.
  const Slices overlapping({{"501", "1000"}, {"1", "600"}});
  Outcome o = run(overlapping.args({"combine"}));
  EXPECT_EQ(o.err, "modarith: les tranches 1 … 600 (" + overlapping.files[1]->path() +
                       ", ligne 1) et 501 … 1000 (" + overlapping.files[0]->path() +
                       ", ligne 1) se chevauchent en 501 … 600\n");
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out, "");

  // The hole is what lies strictly between, 600 + 1 to 700 − 1. Even with --json the error is a
  // plain line on standard error.
  const Slices gap({{"1", "600"}, {"700", "1000"}});
  o = run(gap.args({"combine", "--json"}));
  EXPECT_EQ(o.err, "modarith: il manque 601 … 699 entre les tranches 1 … 600 (" +
                       gap.files[0]->path() + ", ligne 1) et 700 … 1000 (" + gap.files[1]->path() +
                       ", ligne 1)\n");
  EXPECT_EQ(o.status, 2);

  // The same slice twice is an overlap, wherever it is read from.
  const std::string slice = slice_json("1", "10");
  o = run({"combine"}, slice + slice);
  EXPECT_EQ(o.err,
            "modarith: les tranches 1 … 10 (entrée standard, ligne 1) et 1 … 10 (entrée "
            "standard, ligne 2) se chevauchent en 1 … 10\n");

  struct Case {
    std::string input, error;
  };
  const std::string where = "modarith: entrée standard, ligne 1 : ";
  const std::string not_a_summary = where + "pas un résumé de « scan --summary --json » (";
  // Where a row has several faults, the expected message tells which is met first: the rows with
  // an unreadable "a" also lack "non_cycliques", but "a" is the one named. A number must be a
  // quoted decimal without leading zero, while "verifie" must be a bare boolean.
  const Case cases[] = {
      {"", "modarith: aucune tranche à réunir\n"},
      {"707 304192 170830 36 819\n",
       where + "une ligne de « scan --summary -q » ne dit pas ses bornes ; les tranches "
               "s'écrivent avec --json\n"},
      {run({"stats", "--json", "20"}).out,
       where + "un résultat de « stats », pas un résumé de « scan --summary »\n"},
      {run({"scan", "--json", "5", "5"}).out,
       where + "une ligne de « scan » sans --summary, pas un résumé\n"},
      {"{\"commande\":\"scan\"\n", not_a_summary + "pas un objet JSON)\n"},
      {"[1, 2]\n", not_a_summary + "pas un objet JSON)\n"},
      {"{\"commande\":\"scan\",\"a\":\"1\",\"b\":\"10\",\"somme_phi\":\"32\"}\n",
       not_a_summary + "il manque « non_cycliques »)\n"},
      {"{\"commande\":\"scan\",\"a\":1,\"b\":\"10\",\"somme_phi\":\"32\"}\n",
       not_a_summary + "« a » illisible)\n"},
      {"{\"commande\":\"scan\",\"a\":\"01\",\"b\":\"10\",\"somme_phi\":\"32\"}\n",
       not_a_summary + "« a » illisible)\n"},
      {"{\"commande\":\"scan\",\"a\":\"1\",\"b\":\"10\",\"non_cycliques\":\"1\","
       "\"somme_phi\":\"32\",\"somme_lambda\":\"24\",\"q_max\":\"2\",\"n_q_max\":\"8\","
       "\"verifie\":\"oui\"}\n",
       not_a_summary + "« verifie » n'est pas un booléen)\n"},
      // n_q_max outside its slice.
      {"{\"commande\":\"scan\",\"a\":\"1\",\"b\":\"10\",\"non_cycliques\":\"1\","
       "\"somme_phi\":\"32\",\"somme_lambda\":\"24\",\"q_max\":\"2\",\"n_q_max\":\"12\","
       "\"verifie\":true}\n",
       not_a_summary + "des valeurs impossibles pour 1 … 10)\n"},
      {"{\"commande\":\"scan\",\"a\":\"10\",\"b\":\"1\",\"non_cycliques\":\"1\","
       "\"somme_phi\":\"32\",\"somme_lambda\":\"24\",\"q_max\":\"2\",\"n_q_max\":\"8\","
       "\"verifie\":true}\n",
       not_a_summary + "bornes hors de 1 ≤ a ≤ b < 2^40)\n"},
  };
  for (const Case& c : cases) {
    o = run({"combine"}, c.input);
    // The input is the label, since most of these messages share one prefix and would not say
    // which row failed.
    EXPECT_EQ(o.err, c.error) << c.input;
    EXPECT_EQ(o.status, 2) << c.input;
    EXPECT_EQ(o.out, "") << c.input;
  }

  o = run({"combine", "/nonexistent/slice-0.json"});
  EXPECT_EQ(o.err, "modarith: « /nonexistent/slice-0.json » ne s'ouvre pas en lecture\n");
  EXPECT_EQ(o.status, 2);
}

}  // namespace
