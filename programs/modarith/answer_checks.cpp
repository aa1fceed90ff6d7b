#include "answer_checks.hpp"

#include <algorithm>
#include <map>
#include <numeric>
#include <stdexcept>
#include <vector>

#include "shapes.hpp"
#include "toolkit_numbers.hpp"

namespace explorer {
namespace {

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

u64 value(const std::string& text) {
  return static_cast<u64>(parse_number(text).value);
}

// A decimal answer; throws std::invalid_argument or std::out_of_range when it is none.
u64 read(const std::string& text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
    throw std::invalid_argument(text);
  return std::stoull(text);
}

bool factor_right(u64 n, const std::string& answer) {
  if (n == 1) return answer == "1";
  u128 product = 1;
  u64 previous = 0;
  for (const std::string& w : blank_separated(answer)) {
    std::size_t hat = w.find('^');
    u64 p = read(w.substr(0, hat));
    u64 e = hat == std::string::npos ? 1 : read(w.substr(hat + 1));
    if (p <= previous || !arith64_testing::reference_prime(p) || e == 0) return false;
    previous = p;
    for (u64 i = 0; i < e && product <= n; ++i) product *= p;
  }
  return product == n;
}

// N >= 2^64: the primes in increasing order (one marked "(probable)" is still a prime), then
// the composite parts "C:m^e"; the exact product is N, each prime passes the tests' Miller–Rabin
// below 2^64 and GMP's own test above, each composite part fails it.
bool big_factor_right(const arithmp::Int& n, const std::string& answer) {
  arithmp::Int product = 1, previous = 0, t;
  bool composites = false;
  for (std::string w : blank_separated(answer)) {
    const bool composite = w.rfind("C:", 0) == 0;
    if (composite) w = w.substr(2);
    const std::size_t marker = w.find("(probable)");
    if (marker != std::string::npos) {
      if (composite || marker + 10 != w.size()) return false;
      w.resize(marker);
    }
    const std::size_t hat = w.find('^');
    const std::string digits = w.substr(0, hat);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    const arithmp::Int p(digits);
    const u64 e = hat == std::string::npos ? 1 : read(w.substr(hat + 1));
    const bool prime = arithmp::fits_u64(p) ? arith64_testing::reference_prime(arithmp::to_u64(p))
                                            : mpz_probab_prime_p(p.get_mpz_t(), 25) > 0;
    if (e == 0 || prime == composite || (composites && !composite)) return false;
    if (!composite && p <= previous) return false;
    if (!composite) previous = p;
    composites = composites || composite;
    mpz_pow_ui(t.get_mpz_t(), p.get_mpz_t(), e);
    product *= t;
  }
  return product == n;
}

bool order_right(u64 a, u64 n, const std::string& answer) {
  u64 k = read(answer);
  if (k == 0 || powmod(a, k, n) != 1) return false;
  std::vector<u64> primes;
  if (!primes_of(k, primes)) return true;
  for (u64 q : primes)
    if (powmod(a, k / q, n) == 1) return false;
  return true;
}

bool structure_right(u64 n, const std::string& answer) {
  std::vector<u64> v;
  for (const std::string& x : blank_separated(answer)) v.push_back(read(x));
  if (v.size() < 2) return false;
  u128 product = 1;
  for (std::size_t i = 2; i < v.size(); ++i) {
    product *= v[i];
    if (v[i] < 2 || (i + 1 < v.size() && v[i + 1] % v[i] != 0) || product > v[0]) return false;
  }
  if (product != v[0] || (v.size() > 2 && v.back() != v[1]) || (v.size() == 2 && v[1] != 1))
    return false;
  if (n < (u64{1} << 40)) {
    Group g = group_of(n);
    std::vector<u64> expected = {g.phi, g.lambda};
    expected.insert(expected.end(), g.invariants.begin(), g.invariants.end());
    if (v != expected) return false;
  }
  return true;
}

bool orders_right(u64 n, const std::string& answer) {
  Group g = group_of(n);
  u64 total = 0, largest = 0;
  for (const std::string& w : blank_separated(answer)) {
    std::size_t colon = w.find(':');
    if (colon == std::string::npos) return false;
    u64 k = read(w.substr(0, colon)), c = read(w.substr(colon + 1));
    if (k == 0 || g.lambda % k != 0) return false;
    total += c;
    largest = std::max(largest, k);
  }
  return total == g.phi && largest == g.lambda;
}

// n's prime powers by trial division up to 2^20 and the reference primality of the cofactor;
// false when the cofactor is composite (all its primes above 2^20).
bool prime_powers(u64 n, std::vector<std::pair<u64, unsigned>>& f) {
  f.clear();
  for (u64 p = 2; p <= (1u << 20) && p * p <= n; ++p) {
    unsigned e = 0;
    while (n % p == 0) n /= p, ++e;
    if (e > 0) f.emplace_back(p, e);
  }
  if (n == 1) return true;
  if (!arith64_testing::reference_prime(n)) return false;
  f.emplace_back(n, 1);
  return true;
}

bool primroot_right(u64 n, const std::string& answer) {
  std::vector<std::pair<u64, unsigned>> f;
  // A cofactor left composite: only the answer's shape.
  if (!prime_powers(n, f)) return answer == "aucune" || read(answer) < n;
  // U(n) is cyclic for n = 2, 4, p^k and 2p^k (p an odd prime).
  const bool two = f[0].first == 2;
  const std::size_t odd = f.size() - two;
  const bool cyclic = n == 2 || n == 4 || (odd == 1 && (!two || f[0].second == 1));
  if (!cyclic) return answer == "aucune";
  u64 phi = 1;
  for (auto [p, e] : f) {
    phi *= p - 1;
    for (unsigned i = 1; i < e; ++i) phi *= p;
  }
  const u64 g = read(answer);
  std::vector<u64> primes;
  if (!primes_of(phi, primes)) return g < n && std::gcd(g, n) == 1 && powmod(g, phi, n) == 1;
  auto generates = [&](u64 a) {
    if (std::gcd(a, n) != 1) return false;
    for (u64 q : primes)
      if (powmod(a, phi / q, n) == 1) return false;
    return true;
  };
  if (g == 0 || g >= n || !generates(g)) return false;
  for (u64 a = 2; a < g; ++a)
    if (generates(a)) return false;
  return true;
}

// The order of the unit a modulo n from λ = lambda, whose primes trial division finds.
u64 order_of(u64 a, u64 n, u64 lambda) {
  std::vector<u64> primes;
  primes_of(lambda, primes);
  u64 k = lambda;
  for (u64 q : primes)
    while (k % q == 0 && powmod(a, k / q, n) == 1) k /= q;
  return k;
}

bool dlog_right(u64 g, u64 h, u64 n, const std::string& answer) {
  g %= n;
  h %= n;
  // The order of g, for n < 2^40 only: then a found x must lie below it.
  const bool known = n < (u64{1} << 40);
  const u64 m = known ? order_of(g, n, group_of(n).lambda) : 0;
  if (answer == "aucune") {
    if (!known || powmod(h, m, n) != 1) return true;
    // Every power of g, when there are few.
    if (m > (1u << 16)) return true;
    u64 y = 1 % n;
    for (u64 x = 0; x < m; ++x, y = arith64::mul_mod(y, g, n))
      if (y == h) return false;
    return true;
  }
  const u64 x = read(answer);
  return powmod(g, x, n) == h && (!known || x < m);
}

// check(), with a malformed answer (a number that does not read) wrong.
// (a/n) by n's primes from trial division up to 2^20, each odd p by Euler's criterion on a plain
// power and 2 by a mod 8; with a composite cofactor above 2^40 left, only that the answer is a
// symbol, 0 exactly when a and n share a factor that shows.
bool jacobi_right(SignedValue a, u64 n, const std::string& answer) {
  if (answer != "-1" && answer != "0" && answer != "1") return false;
  const int given = std::stoi(answer);
  auto residue = [&](u64 m) {
    const u64 r = a.magnitude % m;
    return a.negative && r != 0 ? m - r : r;
  };
  // (a/p) for a prime p.
  auto legendre = [&](u64 p) {
    if (p == 2) {
      const u64 r = residue(8);
      return r % 2 == 0 ? 0 : r == 1 || r == 7 ? 1 : -1;
    }
    const u64 e = powmod(residue(p), (p - 1) / 2, p);
    return e == 0 ? 0 : e == 1 ? 1 : -1;
  };
  int symbol = 1;
  u64 m = n;
  for (u64 p = 2; p <= (1u << 20) && p * p <= m; ++p)
    while (m % p == 0) {
      m /= p;
      symbol *= legendre(p);
    }
  if (m > 1) {
    if (!arith64_testing::reference_prime(m) && m > (u64{1} << 40))
      return std::gcd(a.magnitude, n) == 1 ? given != 0 : given == 0;
    symbol *= legendre(m);
  }
  return given == symbol;
}

// A decimal answer of any size, 0 or more; throws std::invalid_argument when it is none.
Int read_int(const std::string& text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
    throw std::invalid_argument(text);
  return Int(text);
}

Int gcd_of(const Int& a, const Int& b) {
  Int g;
  mpz_gcd(g.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
  return g;
}

bool inverse_right(const Int& a, const Int& n, const std::string& answer) {
  if (answer == "aucune") return gcd_of(a, n) != 1;
  const Int x = read_int(answer);
  return x < n && reduced(Int(a * x), n) == 1;
}

bool crt_right(const Numbers& numbers, const std::string& answer) {
  std::vector<Int> a, n;
  for (std::size_t i = 0; i + 1 < numbers.size(); i += 2) {
    a.push_back(big_signed_number(numbers[i], "A"));
    n.push_back(big_number(numbers[i + 1], "N", 1));
  }
  bool clash = false;
  for (std::size_t j = 0; j < n.size(); ++j)
    for (std::size_t i = 0; i < j; ++i) {
      const Int g = gcd_of(n[i], n[j]);
      clash = clash || reduced(a[i], g) != reduced(a[j], g);
    }
  if (answer == "aucune") return clash;
  const std::vector<std::string> words = blank_separated(answer);
  if (clash || words.size() != 2) return false;
  const Int x = read_int(words[0]), m = read_int(words[1]);
  Int lcm = 1;
  for (std::size_t i = 0; i < n.size(); ++i) {
    if (reduced(x, n[i]) != reduced(a[i], n[i])) return false;
    lcm = lcm / gcd_of(lcm, n[i]) * n[i];
  }
  return m == lcm && x < m;
}

// Miller–Rabin on the first twelve primes as bases, by GMP's plain powers; past 2^64, where
// composites fool them, on the primes below 100 too.
bool miller_rabin(const Int& n) {
  if (n < 2) return false;
  Int d = n - 1;
  unsigned s = 0;
  while (d % 2 == 0) d /= 2, ++s;
  for (unsigned long p : {2,  3,  5,  7,  11, 13, 17, 19, 23, 29, 31, 37, 41,
                          43, 47, 53, 59, 61, 67, 71, 73, 79, 83, 89, 97}) {
    if (p > 37 && arithmp::fits_u64(n)) break;
    if (n == p) return true;
    if (mpz_divisible_ui_p(n.get_mpz_t(), p)) return false;
    Int x;
    mpz_powm(x.get_mpz_t(), Int(p).get_mpz_t(), d.get_mpz_t(), n.get_mpz_t());
    bool passes = x == 1 || x == n - 1;
    for (unsigned i = 1; i < s && !passes; ++i) {
      x = x * x % n;
      passes = x == n - 1;
    }
    if (!passes) return false;
  }
  return true;
}

bool isprime_right(const Int& n, const std::string& answer) {
  if (!miller_rabin(n)) return answer == "composé";
  return answer == "premier" || (answer == "probable" && !arithmp::fits_u64(n));
}

template <class Check>
bool guarded(Check check) {
  try {
    return check();
  } catch (const std::logic_error&) {
    return false;
  }
}

}  // namespace

std::vector<std::string> blank_separated(const std::string& line) {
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

bool check_factor_answer(const Numbers& numbers, const std::string& answer) {
  arithmp::Int n;
  try {
    n = big_number(numbers[0], "N", 0);
  } catch (const InputError&) {
    return false;
  }
  if (!arithmp::fits_u64(n)) return guarded([&] { return big_factor_right(n, answer); });
  return guarded([&] { return factor_right(value(numbers[0]), answer); });
}

bool check_order_answer(const Numbers& numbers, const std::string& answer) {
  const u64 n = value(numbers[1]);
  return guarded([&] { return order_right(value(numbers[0]) % n, n, answer); });
}

bool check_structure_answer(const Numbers& numbers, const std::string& answer) {
  return guarded([&] { return structure_right(value(numbers[0]), answer); });
}

bool check_orders_answer(const Numbers& numbers, const std::string& answer) {
  return guarded([&] { return orders_right(value(numbers[0]), answer); });
}

bool check_primroot_answer(const Numbers& numbers, const std::string& answer) {
  return guarded([&] { return primroot_right(value(numbers[0]), answer); });
}

bool check_dlog_answer(const Numbers& numbers, const std::string& answer) {
  return guarded(
      [&] { return dlog_right(value(numbers[0]), value(numbers[1]), value(numbers[2]), answer); });
}

bool check_jacobi_answer(const Numbers& numbers, const std::string& answer) {
  return guarded([&] {
    const arithmp::Int a = big_signed_number(numbers[0], "A"), n = big_number(numbers[1], "N", 1);
    // Past 64 bits, against the multi-precision library's own symbol.
    if (!arithmp::fits_u64(abs(a)) || !arithmp::fits_u64(n))
      return (answer == "-1" || answer == "0" || answer == "1") &&
             std::stoi(answer) == mpz_kronecker(a.get_mpz_t(), n.get_mpz_t());
    return jacobi_right(signed_number(numbers[0], "A"), value(numbers[1]), answer);
  });
}

namespace {

// x^k ≡ a (mod n) for n <= 2^64 − 1 and k >= 1, every x listed, strictly increasing: the answer's
// roots, and their number as the product over the prime powers of n (by trial division) of each
// one's count: by brute force up to 2^16; above, for an odd p^e not dividing a, gcd(k, φ) roots
// when a^(φ/gcd) ≡ 1 and none otherwise (U(p^e) is cyclic). When a larger prime power is 2^e or
// divides a, its count is not known: then only the roots given, or none when some other prime
// power has none.
bool roots_right(u64 k, SignedValue a_given, u64 n, const std::string& answer) {
  const u64 r = a_given.magnitude % n;
  const u64 a = a_given.negative && r != 0 ? n - r : r;
  std::vector<u64> roots;
  if (answer != "aucune")
    for (const std::string& word : blank_separated(answer)) roots.push_back(read(word));
  if (answer.empty() || (answer != "aucune" && answer.find("  ") != std::string::npos))
    return false;
  for (std::size_t i = 0; i < roots.size(); ++i)
    if (roots[i] >= n || (i > 0 && roots[i - 1] >= roots[i]) || powmod(roots[i], k, n) != a)
      return false;
  u64 expected = 1, m = n;
  bool counted = true;
  for (u64 p = 2; m > 1; ++p) {
    if (p * p > m) p = m;
    if (m % p != 0) continue;
    u64 pe = 1;
    while (m % p == 0) m /= p, pe *= p;
    u64 local = 0;
    if (pe <= (1u << 16)) {
      for (u64 x = 0; x < pe; ++x) local += powmod(x, k, pe) == a % pe;
    } else if (p != 2 && a % p != 0) {
      const u64 phi = pe / p * (p - 1), g = std::gcd(k, phi);
      local = powmod(a % pe, phi / g, pe) == 1 ? g : 0;
    } else {
      counted = false;
      continue;
    }
    expected *= local;
  }
  if (expected == 0) return roots.empty();
  return counted ? roots.size() == expected : !roots.empty();
}

}  // namespace

bool check_sqrt_answer(const Numbers& numbers, const std::string& answer) {
  return guarded(
      [&] { return roots_right(2, signed_number(numbers[0], "A"), value(numbers[1]), answer); });
}

bool check_root_answer(const Numbers& numbers, const std::string& answer) {
  return guarded([&] {
    return roots_right(value(numbers[0]), signed_number(numbers[1], "A"), value(numbers[2]),
                       answer);
  });
}

bool check_inverse_answer(const Numbers& numbers, const std::string& answer) {
  return guarded([&] {
    const Int n = big_number(numbers[1], "N", 2);
    return inverse_right(reduced(big_signed_number(numbers[0], "A"), n), n, answer);
  });
}

bool check_crt_answer(const Numbers& numbers, const std::string& answer) {
  return guarded([&] { return crt_right(numbers, answer); });
}

bool check_isprime_answer(const Numbers& numbers, const std::string& answer) {
  return guarded([&] { return isprime_right(big_number(numbers[0], "N", 2), answer); });
}

}  // namespace explorer
