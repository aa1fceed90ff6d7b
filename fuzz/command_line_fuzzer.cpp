// The explorer's command line on arbitrary argument vectors and --batch lines: it never crashes
// or hangs, refuses bad input with status 2 and one line, never fails a check, and every quiet
// answer passes a check apart from the library (trial division, the tests' Miller–Rabin, plain
// powers).
//
// Input: one byte choosing the command and its flags, then the arguments separated by '\n'
// (or, with --batch, the standard input).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "explorer.hpp"
#include "shapes.hpp"

namespace {

using u64 = std::uint64_t;
__extension__ typedef unsigned __int128 u128;

[[noreturn]] void fail(const std::string& what, const std::string& detail) {
  std::fprintf(stderr, "MISMATCH %s\n%s\n", what.c_str(), detail.c_str());
  std::abort();
}

// a^e mod n by plain 128-bit products, apart from the library's Montgomery powers.
u64 powmod(u64 a, u64 e, u64 n) {
  u64 r = 1 % n;
  a %= n;
  for (int bit = 63; bit >= 0; --bit) {
    r = arith64::mul_mod(r, r, n);
    if ((e >> bit) & 1) r = arith64::mul_mod(r, a, n);
  }
  return r;
}

// The distinct primes of k when trial division up to 2^20 leaves 1 or a prime; false when the
// cofactor is a composite with large factors (then the caller checks less).
bool primes_of(u64 k, std::vector<u64>& primes) {
  primes.clear();
  for (u64 p = 2; p <= (1u << 20) && p * p <= k; ++p)
    if (k % p == 0) {
      primes.push_back(p);
      while (k % p == 0) k /= p;
    }
  if (k == 1) return true;
  if (!arith64_testing::reference_prime(k) && k > (u64{1} << 40)) return false;
  primes.push_back(k);
  return true;
}

// φ, λ and the invariant factors of U(n) by trial division, for n < 2^40.
struct Group {
  u64 phi = 1, lambda = 1;
  std::vector<u64> invariants;
};

Group group_of(u64 n) {
  Group g;
  // The cyclic factors of each U(p^e), then the invariant factors from their prime powers.
  std::vector<u64> cyclic;
  for (u64 p = 2; n > 1; ++p) {
    if (p * p > n) p = n;
    if (n % p != 0) continue;
    u64 pe = 1;
    int e = 0;
    while (n % p == 0) n /= p, pe *= p, ++e;
    g.phi *= pe / p * (p - 1);
    if (p == 2) {
      if (e >= 2) cyclic.push_back(2);
      if (e >= 3) cyclic.push_back(pe / 4);
    } else {
      cyclic.push_back(pe / p * (p - 1));
    }
  }
  for (u64 c : cyclic) g.lambda = g.lambda / std::gcd(g.lambda, c) * c;
  // For each prime, its powers in the cyclic factors, largest last; di takes the i-th largest.
  std::map<u64, std::vector<u64>> parts;
  for (u64 c : cyclic) {
    for (u64 q = 2; c > 1; ++q) {
      if (q * q > c) q = c;
      if (c % q != 0) continue;
      u64 qe = 1;
      while (c % q == 0) c /= q, qe *= q;
      parts[q].push_back(qe);
    }
  }
  std::size_t k = 0;
  for (auto& [q, v] : parts) {
    std::sort(v.begin(), v.end());
    k = std::max(k, v.size());
  }
  g.invariants.assign(k, 1);
  for (auto& [q, v] : parts)
    for (std::size_t i = 0; i < v.size(); ++i) g.invariants[k - v.size() + i] *= v[i];
  return g;
}

// Words separated by the blanks the explorer's --batch separates by.
std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> w;
  std::string x;
  for (char c : line + ' ') {
    if (c == ' ' || c == '\t' || c == '\r') {
      if (!x.empty()) w.push_back(x);
      x.clear();
    } else {
      x += c;
    }
  }
  return w;
}

u64 value(const std::string& text) {
  return static_cast<u64>(explorer::parse_number(text).value);
}

void check_factor(u64 n, const std::string& answer) {
  if (n == 1) {
    if (answer != "1") fail("factor 1", answer);
    return;
  }
  u128 product = 1;
  u64 previous = 0;
  for (const std::string& w : words(answer)) {
    std::size_t hat = w.find('^');
    u64 p = std::stoull(w.substr(0, hat));
    unsigned e =
        hat == std::string::npos ? 1 : static_cast<unsigned>(std::stoul(w.substr(hat + 1)));
    if (p <= previous || !arith64_testing::reference_prime(p) || e == 0)
      fail("factor " + std::to_string(n), answer);
    previous = p;
    for (unsigned i = 0; i < e && product <= n; ++i) product *= p;
  }
  if (product != n) fail("factor " + std::to_string(n), answer);
}

void check_order(u64 a, u64 n, const std::string& answer) {
  u64 k = std::stoull(answer);
  if (k == 0 || powmod(a, k, n) != 1)
    fail("order " + std::to_string(a) + " " + std::to_string(n), answer);
  std::vector<u64> primes;
  if (!primes_of(k, primes)) return;
  for (u64 q : primes)
    if (powmod(a, k / q, n) == 1)
      fail("order " + std::to_string(a) + " " + std::to_string(n), answer);
}

void check_structure(u64 n, const std::string& answer) {
  std::vector<std::string> w = words(answer);
  std::vector<u64> v;
  for (const std::string& x : w) v.push_back(std::stoull(x));
  if (v.size() < 2) fail("structure " + std::to_string(n), answer);
  u128 product = 1;
  for (std::size_t i = 2; i < v.size(); ++i) {
    product *= v[i];
    if (v[i] < 2 || (i + 1 < v.size() && v[i + 1] % v[i] != 0) || product > v[0])
      fail("structure " + std::to_string(n), answer);
  }
  if (product != v[0] || (v.size() > 2 && v.back() != v[1]) || (v.size() == 2 && v[1] != 1))
    fail("structure " + std::to_string(n), answer);
  if (n < (u64{1} << 40)) {
    Group g = group_of(n);
    std::vector<u64> expected = {g.phi, g.lambda};
    expected.insert(expected.end(), g.invariants.begin(), g.invariants.end());
    if (v != expected) fail("structure " + std::to_string(n), answer);
  }
}

void check_orders(u64 n, const std::string& answer) {
  Group g = group_of(n);
  u64 total = 0, largest = 0;
  for (const std::string& w : words(answer)) {
    std::size_t colon = w.find(':');
    u64 k = std::stoull(w.substr(0, colon)), c = std::stoull(w.substr(colon + 1));
    if (g.lambda % k != 0) fail("orders " + std::to_string(n), answer);
    total += c;
    largest = std::max(largest, k);
  }
  if (total != g.phi || largest != g.lambda) fail("orders " + std::to_string(n), answer);
}

void add_commands(CLI::App& app, explorer::Session& session) {
  explorer::add_factor_command(app, session);
  explorer::add_order_command(app, session);
  explorer::add_structure_command(app, session);
  explorer::add_orders_command(app, session);
}

const char* const commands[] = {"factor", "order", "structure", "orders"};

// Checks one quiet answer to the query numbers of command.
void check_answer(int command, const std::vector<std::string>& numbers, const std::string& answer) {
  switch (command) {
    case 0:
      check_factor(value(numbers[0]), answer);
      break;
    case 1: {
      u64 n = value(numbers[1]);
      check_order(value(numbers[0]) % n, n, answer);
      break;
    }
    case 2:
      check_structure(value(numbers[0]), answer);
      break;
    default:
      check_orders(value(numbers[0]), answer);
  }
}

// Each line of text as one argument; the text after the last newline too, when it is not
// empty or keep_empty_last says so.
void append_lines(std::vector<std::string>& args, const std::string& text, bool keep_empty_last) {
  std::string word;
  for (char c : text) {
    if (c == '\n') {
      args.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (keep_empty_last || !word.empty()) args.push_back(word);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 2048) return 0;
  const unsigned choice = data[0];
  const int command = choice & 3;
  const bool quiet = choice & 4, batch = choice & 8, raw = choice & 32;
  const bool cycles = (choice & 16) && command == 3;  // an option of orders only
  std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);

  std::vector<std::string> args = {"modarith"};
  std::string input;
  if (raw) {
    // Any argument vector at all: options, commands and numbers as they come.
    append_lines(args, rest, true);
  } else {
    args.push_back(commands[command]);
    if (quiet) args.push_back("-q");
    if (cycles) args.push_back("--cycles");
    if (batch) {
      args.push_back("--batch");
      input = rest;
    } else {
      append_lines(args, rest, false);
    }
  }
  // orders walks every unit: keep its moduli small enough for many runs a second.
  for (std::size_t i = 2; command == 3 && !raw && i < args.size(); ++i)
    if (args[i][0] != '-' && explorer::parse_number(args[i]).ok && value(args[i]) > 5000) return 0;
  if (command == 3 && batch) return 0;
  if (raw)
    for (const std::string& a : args)
      if (a == "orders") return 0;

  // An argument ends at its first NUL byte, as in a real argument vector.
  for (std::string& a : args) a = a.c_str();
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::string out, err;
  std::istringstream in(input);
  int status;
  {
    console::Writer o(out), e(err);
    status = explorer::run(static_cast<int>(argv.size()), argv.data(), o, e, in, add_commands);
    o.flush();
    e.flush();
  }
  std::string shown;
  for (const std::string& a : args) shown += "[" + a + "] ";
  if (status != 0 && status != 2)
    fail("status " + std::to_string(status), shown + "\n" + out + err);
  if (out.find(explorer::faux) != std::string::npos) fail("a failed check", shown + "\n" + out);
  if (!batch || raw) {
    if (status == 2 &&
        (!out.empty() || err.rfind("modarith: ", 0) != 0 || err.find('\n') != err.size() - 1))
      fail("refusal not one line on standard error", shown + "\n" + out + "\n" + err);
    if (status == 0 && !err.empty()) fail("a message with status 0", shown + "\n" + err);
    if (raw || status != 0 || !quiet) return 0;
    std::vector<std::string> numbers(args.begin() + 3 + cycles, args.end());
    // A number that reads as an option changed the command line itself.
    for (const std::string& a : numbers)
      if (!a.empty() && a[0] == '-') return 0;
    if (!out.empty() && out.back() == '\n') out.pop_back();
    check_answer(command, numbers, out);
    return 0;
  }
  // --batch: one answer per query line, an error line for each bad one.
  std::istringstream queries(input), answers(out);
  std::string line, answer;
  bool any_error = false;
  while (std::getline(queries, line)) {
    std::vector<std::string> numbers = words(line);
    if (numbers.empty()) continue;
    if (!std::getline(answers, answer)) fail("a query without an answer", line);
    if (answer.rfind("erreur: ligne ", 0) == 0) {
      any_error = true;
      continue;
    }
    check_answer(command, numbers, answer);
  }
  if (std::getline(answers, answer)) fail("an answer too many", answer);
  if (any_error != (status == 2)) fail("status against error lines", shown + "\n" + out);
  return 0;
}
