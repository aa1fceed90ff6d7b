// Every main work of the explorer in one table, beside gp and the other peers that exist here
// (FLINT, coreutils' factor, primesieve, a plain sieve written beside this one, an empty C
// program), with the ratios and the machine's figures. Everything runs pinned to one core, the
// contenders of a work in interleaved rounds, and each figure is a median. A peer missing at
// build time or at run time is one line of the report, not a failure. Not a test: it measures,
// it does not judge.
//
//   benchmark_all --modarith PATH --empty PATH --plain-sieve PATH [--factor PATH] [--core K]
//                 [--base PATH] [--quick]
//
// --base names another build's modarith, timed beside this one on the rows that run commands.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <numeric>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "arith64/factor.hpp"
#include "arith64/montgomery.hpp"
#include "arith64/prime.hpp"
#include "arithmp/dlog.hpp"
#include "arithmp/prime.hpp"
#include "arithmp/siqs.hpp"
#include "gp_script.hpp"
#include "runner.hpp"
#include "shapes.hpp"
#include "smooth_dlog.hpp"
#include "stats_powering.hpp"

#ifdef MODARITH_HAVE_FLINT
#include <flint/ulong_extras.h>
#endif
#ifdef MODARITH_HAVE_PRIMESIEVE
#include <primesieve.hpp>
#endif

namespace {

using arith64::u64;
using arith64_testing::Random;
using modarith_bench::Contender;
using modarith_bench::seconds;
using modarith_bench::Spread;

// The table's columns after modarith, in order.
enum Peer {
  peer_base,
  peer_gp,
  peer_flint,
  peer_factor,
  peer_primesieve,
  peer_sieve,
  peer_empty,
  peer_estimate,
  peers
};
constexpr const char* kPeerNames[peers] = {"base",       "gp",    "FLINT", "factor",
                                           "primesieve", "sieve", "empty", "estimate"};

struct Options {
  bool quick = false;
  std::string modarith, empty, plain_sieve, factor;
  std::string base;  // another build's modarith, timed beside on the commands
};

struct Row {
  Row(std::string w, std::string u, double s) : work(std::move(w)), unit(std::move(u)), scale(s) {}
  std::string work, unit;
  double scale = 1;  // seconds to the unit
  Spread ours{};
  std::optional<Spread> peer[peers];
};

u64 sink = 0;  // keeps the work from being optimised away

void print_header() {
  std::printf("%-44s %-4s %10s %7s", "work", "unit", "modarith", "spread");
  for (const char* name : kPeerNames) std::printf(" %10s", name);
  std::printf("  modarith / peer\n");
}

void print_row(const Row& r) {
  std::printf("%-44s %-4s %10.4g %6.1f%%", r.work.c_str(), r.unit.c_str(), r.ours.median * r.scale,
              100 * r.ours.relative());
  for (const auto& p : r.peer) {
    if (p && !std::isnan(p->median))
      std::printf(" %10.4g", p->median * r.scale);
    else
      std::printf(" %10s", "-");
  }
  std::printf(" ");
  for (int i = 0; i < peers; ++i)
    if (r.peer[i] && !std::isnan(r.peer[i]->median) && r.peer[i]->median > 0)
      std::printf(" %s %.3g", kPeerNames[i], r.ours.median / r.peer[i]->median);
  std::printf("\n");
  std::fflush(stdout);
}

// Measures the contenders (modarith first, then the peers named in order) and prints the row.
void measure(Row row, const std::vector<Contender>& contenders, const std::vector<Peer>& order,
             int rounds) {
  const std::vector<Spread> s = modarith_bench::interleave(contenders, rounds);
  row.ours = s[0];
  for (std::size_t i = 0; i < order.size(); ++i) row.peer[order[i]] = s[i + 1];
  print_row(row);
}

std::string gp_vector(const std::vector<u64>& v) {
  std::string s = "[";
  for (std::size_t i = 0; i < v.size(); ++i) s += (i ? "," : "") + std::to_string(v[i]);
  return s + "]";
}

// A gp contender: data then body timed by gp's own clock, in seconds per item; -1 when gp is
// missing or fails.
Contender gp_contender(const std::string& data, const std::string& body, std::size_t items) {
  const std::string script = data + "\nt=getabstime();" + body + ";print(getabstime()-t);\n";
  return {"gp", [script, items] {
            if (!modarith_testing::gp_available()) return -1.0;
            const modarith_testing::GpRun run =
                modarith_testing::run_gp_one_thread(script, 400'000'000);
            if (!run.ok || run.lines.empty()) return -1.0;
            return std::atof(run.lines.back().c_str()) / 1000 / static_cast<double>(items);
          }};
}

// An external command's contender, in seconds per item.
Contender command(const std::string& name, std::vector<std::string> argv, std::string input,
                  std::size_t items = 1) {
  return {name, [argv = std::move(argv), input = std::move(input), items] {
            return modarith_bench::run_command(argv, input) / static_cast<double>(items);
          }};
}

// modarith's contender on args, and the other build's beside it when there is one.
std::vector<Contender> modarith_and_base(const Options& o, std::vector<Peer>& order,
                                         const std::vector<std::string>& args,
                                         const std::string& input, std::size_t items = 1) {
  std::vector<std::string> ours{o.modarith}, base{o.base};
  ours.insert(ours.end(), args.begin(), args.end());
  base.insert(base.end(), args.begin(), args.end());
  std::vector<Contender> c{command("modarith", ours, input, items)};
  if (!o.base.empty()) {
    c.push_back(command("base", base, input, items));
    order.push_back(peer_base);
  }
  return c;
}

template <class F>
Contender call(const std::string& name, std::size_t items, F f) {
  return {name, [f, items] { return seconds(f) / static_cast<double>(items); }};
}

bool executable(const std::string& path) {
  return !path.empty() && std::ifstream(path).good();
}

// The latency of one 64-bit Montgomery multiplication, by a chain of dependent products.
double montgomery_latency(u64 steps) {
  const arith64::Montgomery m(0xfffffffffffffc5full);  // 2^64 − 929, odd
  u64 x = m.to(3);
  const u64 y = m.to(0x123456789abcdefull);
  const double s = seconds([&] {
    for (u64 i = 0; i < steps; ++i) x = m.mul(x, y);
  });
  sink += x;
  return s / static_cast<double>(steps);
}

std::string cpu_model() {
  std::ifstream in("/proc/cpuinfo");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  return "unknown";
}

std::string load() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

std::vector<u64> random_odd(Random& rng, std::size_t count, int bits) {
  std::vector<u64> v(count);
  for (u64& n : v) n = rng.bits(bits) | 1;
  return v;
}

std::string lines_of(const std::vector<u64>& v) {
  std::string s;
  for (u64 n : v) s += std::to_string(n) + '\n';
  return s;
}

#ifdef MODARITH_HAVE_FLINT
// FLINT 2.9 has no multiplicative order: the nearest, built from its factoring and powering,
// is λ(N) from n_factor, then each prime of λ removed while a stays 1.
u64 flint_order(u64 a, u64 n) {
  n_factor_t fn;
  n_factor_init(&fn);
  n_factor(&fn, n, 1);
  // λ(N) and its primes with their exponents, as a list of (prime, exponent) merged by hand.
  std::vector<std::pair<u64, unsigned>> primes;
  const auto add = [&](u64 p, unsigned e) {
    for (auto& [q, k] : primes)
      if (q == p) {
        k = std::max(k, e);
        return;
      }
    primes.push_back({p, e});
  };
  for (int i = 0; i < fn.num; ++i) {
    const u64 p = fn.p[i];
    const unsigned e = static_cast<unsigned>(fn.exp[i]);
    if (p == 2) {
      add(2, e >= 3 ? e - 2 : e - 1);
      continue;
    }
    if (e > 1) add(p, e - 1);
    n_factor_t fp;
    n_factor_init(&fp);
    n_factor(&fp, p - 1, 1);
    for (int j = 0; j < fp.num; ++j) add(fp.p[j], static_cast<unsigned>(fp.exp[j]));
  }
  u64 k = 1;
  for (const auto& [p, e] : primes)
    for (unsigned i = 0; i < e; ++i) k *= p;
  const u64 inv = n_preinvert_limb(n);
  for (const auto& [p, e] : primes)
    for (unsigned i = 0; i < e && k % p == 0; ++i) {
      if (n_powmod2_ui_preinv(a % n, k / p, n, inv) != 1 % n) break;
      k /= p;
    }
  return k;
}
#endif

void usage(const char* program) {
  std::fprintf(stderr,
               "usage: %s --modarith PATH --empty PATH --plain-sieve PATH [--factor PATH] "
               "[--core K] [--base PATH] [--quick]\n",
               program);
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  unsigned core = modarith_bench::default_core();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&]() -> std::string {
      if (i + 1 >= argc) usage(argv[0]);
      return argv[++i];
    };
    if (arg == "--quick")
      o.quick = true;
    else if (arg == "--modarith")
      o.modarith = value();
    else if (arg == "--empty")
      o.empty = value();
    else if (arg == "--plain-sieve")
      o.plain_sieve = value();
    else if (arg == "--base")
      o.base = value();
    else if (arg == "--factor")
      o.factor = value();
    else if (arg == "--core")
      core = static_cast<unsigned>(std::atoi(value().c_str()));
    else
      usage(argv[0]);
  }
  if (!executable(o.modarith) || !executable(o.empty) || !executable(o.plain_sieve)) usage(argv[0]);
  if (!modarith_bench::pin_to_core(core)) {
    std::fprintf(stderr, "cannot pin to core %u\n", core);
    return 1;
  }
  const bool quick = o.quick;
  const int rounds = quick ? 1 : 5;

  std::printf("cores: %u; %s; load %s; everything pinned to core %u%s\n",
              std::thread::hardware_concurrency(), cpu_model().c_str(), load().c_str(), core,
              quick ? "; --quick: small sizes, one round, figures not meant to be read" : "");
  std::vector<double> latency;
  for (int i = 0; i < rounds; ++i)
    latency.push_back(montgomery_latency(quick ? 1000000 : 50000000));
  // The least of the rounds: a chain a busy machine interrupted only reads longer.
  const Spread chain = modarith_bench::spread(latency);
  const double mul = chain.low;
  std::printf(
      "one 64-bit Montgomery multiplication, a dependent chain: %.3g ns (median of the "
      "rounds %.3g ns)\n",
      mul * 1e9, chain.median * 1e9);
#ifndef MODARITH_HAVE_FLINT
  std::printf("FLINT absent at build time: its column is empty\n");
#endif
#ifndef MODARITH_HAVE_PRIMESIEVE
  std::printf("primesieve absent at build time: its column is empty\n");
#endif
  if (!modarith_testing::gp_available()) std::printf("gp absent: its column is empty\n");
  const bool have_factor = executable(o.factor);
  if (!have_factor) std::printf("coreutils factor absent: its column is empty\n");
  std::printf("stats' estimate, the powerings it must make timed alone: %s\n",
              modarith_bench::kPoweringCounts);
  std::printf(
      "medians of %d interleaved round%s; spread: (largest − smallest) / median of "
      "modarith's rounds; gp timed by its own clock, commands from start to exit\n\n",
      rounds, rounds == 1 ? "" : "s");
  print_header();

  Random rng{20261226};
  const std::size_t many = quick ? 10000 : 1000000;
  const std::size_t gp_share = quick ? 1000 : 100000;

  // Primality of random odd numbers (mostly composite), then of primes alone.
  for (int bits : {63, 64}) {
    const std::vector<u64> v = random_odd(rng, many, bits);
    const std::vector<u64> head(v.begin(), v.begin() + static_cast<long>(gp_share));
    std::vector<Contender> c{call("modarith", v.size(), [&v] {
      for (u64 n : v) sink += arith64::is_prime(n);
    })};
    std::vector<Peer> order{peer_gp};
    // Repeated, so that gp's clock, in milliseconds, reads a hundred or more.
    c.push_back(gp_contender("v=" + gp_vector(head) + ";",
                             "c=0;for(r=1,10,for(i=1,#v,c+=isprime(v[i])))", 10 * head.size()));
#ifdef MODARITH_HAVE_FLINT
    c.push_back(call("FLINT", v.size(), [&v] {
      for (u64 n : v) sink += static_cast<u64>(n_is_prime(n));
    }));
    order.push_back(peer_flint);
#endif
    measure({"primality, random odd " + std::to_string(bits) + "-bit numbers", "ns", 1e9}, c, order,
            rounds);
  }
  std::vector<u64> primes(quick ? 2000 : 100000);
  for (std::size_t i = 0; i < primes.size(); ++i)
    primes[i] = arith64_testing::random_prime(rng, i % 2 == 0 ? 63 : 64);
  {
    std::vector<Contender> c{call("modarith", primes.size(), [&primes] {
      for (u64 n : primes) sink += arith64::is_prime(n);
    })};
    std::vector<Peer> order{peer_gp};
    c.push_back(gp_contender("v=" + gp_vector(primes) + ";", "c=0;for(i=1,#v,c+=isprime(v[i]))",
                             primes.size()));
#ifdef MODARITH_HAVE_FLINT
    c.push_back(call("FLINT", primes.size(), [&primes] {
      for (u64 n : primes) sink += static_cast<u64>(n_is_prime(n));
    }));
    order.push_back(peer_flint);
#endif
    measure({"primality, random 63- and 64-bit primes", "ns", 1e9}, c, order, rounds);
  }

  // factor --batch of 64-bit primes, a query each: the program from start to exit.
  {
    std::vector<u64> p64(quick ? 2000 : 100000);
    for (u64& p : p64) p = arith64_testing::random_prime(rng, 64);
    const std::string input = lines_of(p64);
    std::vector<Peer> order;
    std::vector<Contender> c =
        modarith_and_base(o, order, {"factor", "--batch", "-q"}, input, p64.size());
    order.push_back(peer_gp);
    c.push_back(gp_contender("v=" + gp_vector(p64) + ";", "for(i=1,#v,factor(v[i]))", p64.size()));
#ifdef MODARITH_HAVE_FLINT
    c.push_back(call("FLINT", p64.size(), [&p64] {
      for (u64 n : p64) {
        n_factor_t f;
        n_factor_init(&f);
        n_factor(&f, n, 1);
        sink += static_cast<u64>(f.num);
      }
    }));
    order.push_back(peer_flint);
#endif
    if (have_factor) {
      c.push_back(command("factor", {o.factor}, input, p64.size()));
      order.push_back(peer_factor);
    }
    measure({"factor --batch, random 64-bit primes", "us", 1e6}, c, order, rounds);
  }

  // order --batch of random units modulo random N < 2^63.
  {
    const std::size_t count = quick ? 1000 : 30000;
    std::vector<u64> n(count), a(count);
    std::string input;
    for (std::size_t i = 0; i < count; ++i) {
      n[i] = 2 + rng.next() % ((u64{1} << 63) - 2);
      do a[i] = rng.next() % n[i];
      while (std::gcd(a[i], n[i]) != 1);
      input += std::to_string(a[i]) + ' ' + std::to_string(n[i]) + '\n';
    }
    std::vector<Peer> order;
    std::vector<Contender> c =
        modarith_and_base(o, order, {"order", "--batch", "-q"}, input, count);
    order.push_back(peer_gp);
    c.push_back(gp_contender("n=" + gp_vector(n) + ";a=" + gp_vector(a) + ";",
                             "for(i=1,#n,znorder(Mod(a[i],n[i])))", count));
#ifdef MODARITH_HAVE_FLINT
    c.push_back(call("FLINT", count, [&n, &a] {
      for (std::size_t i = 0; i < n.size(); ++i) sink += flint_order(a[i], n[i]);
    }));
    order.push_back(peer_flint);
#endif
    measure({"order --batch, random units mod N < 2^63", "us", 1e6}, c, order, rounds);
  }

  // The start of one short run.
  {
    std::vector<Peer> order;
    std::vector<Contender> c = modarith_and_base(o, order, {"order", "-q", "3", "100"}, "");
    if (have_factor) {
      c.push_back(command("factor", {o.factor, "100"}, ""));
      order.push_back(peer_factor);
    }
    // The empty C program: the floor of any start.
    c.push_back(command("empty", {o.empty}, ""));
    order.push_back(peer_empty);
    measure({"start of order -q 3 100", "ms", 1e3}, c, order, quick ? 5 : 200);
  }

  // Ranges on one thread.
  const std::string range = quick ? "1000000" : "100000000";
  {
    std::vector<Peer> order;
    std::vector<Contender> c =
        modarith_and_base(o, order, {"scan", "--summary", "-q", "-j", "1", "1", range}, "");
    c.push_back(command("sieve", {o.plain_sieve, range}, ""));
    order.push_back(peer_sieve);
    measure({"scan --summary 1 " + range + " -j 1", "s", 1}, c, order, quick ? 1 : 3);
  }
  {
    const u64 x = std::stoull(range);
    std::vector<Peer> order;
    std::vector<Contender> c = modarith_and_base(o, order, {"stats", "-q", "-j", "1", range}, "");
#ifdef MODARITH_HAVE_PRIMESIEVE
    c.push_back({"primesieve", [x] {
                   return seconds([x] {
                     primesieve::iterator it;
                     for (u64 p = it.next_prime(); p < x; p = it.next_prime()) sink += p;
                   });
                 }});
    order.push_back(peer_primesieve);
#endif
    // The powerings stats must make, timed alone: the same estimate as ranges_limit_bench's.
    c.push_back({"estimate", [x] { return modarith_bench::powering_work(x).seconds; }});
    order.push_back(peer_estimate);
    measure({"stats " + range + " -j 1 (estimate: powering)", "s", 1}, c, order, quick ? 1 : 3);
  }

  // Beyond 2^64, beside gp.
  {
    gmp_randclass g(gmp_randinit_default);
    g.seed(20261226);
    std::vector<arithmp::Int> v(quick ? 100 : 2000);
    std::string data = "v=[";
    for (std::size_t i = 0; i < v.size(); ++i) {
      v[i] = g.get_z_bits(1024);
      mpz_setbit(v[i].get_mpz_t(), 1023);
      mpz_setbit(v[i].get_mpz_t(), 0);
      data += (i ? "," : "") + v[i].get_str();
    }
    measure({"BPSW, random odd 1024-bit numbers", "us", 1e6},
            {call("modarith", v.size(),
                  [&v] {
                    for (const arithmp::Int& n : v) sink += arithmp::is_probable_prime(n);
                  }),
             gp_contender(data + "];", "c=0;for(i=1,#v,c+=ispseudoprime(v[i]))", v.size())},
            {peer_gp}, rounds);
  }
  {
    // Two 80-bit primes (GMP's next prime: a reference here, not the library's arithmetic).
    gmp_randclass g(gmp_randinit_default);
    g.seed(160);
    const auto prime = [&g](unsigned bits) {
      arithmp::Int x = g.get_z_bits(bits), p;
      mpz_setbit(x.get_mpz_t(), bits - 1);
      mpz_nextprime(p.get_mpz_t(), x.get_mpz_t());
      return p;
    };
    const arithmp::Int n = prime(quick ? 50 : 80) * prime(quick ? 50 : 80);
    measure(
        {std::string("SIQS, a ") + (quick ? "100" : "160") + "-bit semiprime, one thread", "s", 1},
        {call("modarith", 1,
              [&n] {
                arithmp::SiqsOptions options;
                options.threads = 1;
                sink += arithmp::siqs_factor(n, options, nullptr).has_value();
              }),
         gp_contender("n=" + n.get_str() + ";", "factor(n)", 1)},
        {peer_gp}, quick ? 1 : 3);
  }
  {
    // Logarithms modulo 256-bit primes with p − 1 given, its primes below 2^32.
    gmp_randclass g(gmp_randinit_default);
    g.seed(2048);
    std::vector<modarith_bench::Problem> problems;
    for (int i = 0; i < (quick ? 1 : 5); ++i) problems.push_back(modarith_bench::smooth_problem(g));
    std::string body;
    for (const auto& pr : problems)
      body += "znlog(" + pr.h.get_str() + ",Mod(" + pr.g.get_str() + "," + pr.p.get_str() + "),[" +
              arithmp::Int(pr.p - 1).get_str() + "," + modarith_bench::gp_matrix(pr.fl) + "]);";
    measure({"dlog modulo 256-bit primes, p - 1 given", "ms", 1e3},
            {call("modarith", problems.size(),
                  [&problems] {
                    for (const auto& pr : problems) {
                      arithmp::Factorization fn;
                      fn.primes.push_back({pr.p, 1, arithmp::Primality::probable});
                      sink += arithmp::solve_dlog(pr.g, pr.h, pr.p, fn, pr.fl).x.has_value();
                    }
                  }),
             gp_contender("", body, problems.size())},
            {peer_gp}, quick ? 1 : 3);
  }
  return sink == 42 ? 1 : 0;
}
