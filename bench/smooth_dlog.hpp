// Discrete logarithms modulo 256-bit primes whose p − 1 has only primes below 2^32, the same for
// every benchmark that times them beside gp's znlog.
#pragma once

#include <gmpxx.h>

#include <algorithm>
#include <string>

#include "arithmp/group.hpp"

namespace modarith_bench {

// f as a gp matrix [p1,e1;p2,e2;…].
inline std::string gp_matrix(const arithmp::Factorization& f) {
  std::string m = "[";
  for (std::size_t i = 0; i < f.primes.size(); ++i)
    m += (i ? ";" : "") + f.primes[i].p.get_str() + "," + std::to_string(f.primes[i].e);
  return m + "]";
}

struct Problem {
  arithmp::Int p, g, h;
  arithmp::Factorization fl;
};

// A 256-bit prime p with p − 1 = 2 · (primes of 20 to 32 bits), its smallest primitive root g
// and h = g^x for a random x.
inline Problem smooth_problem(gmp_randclass& rng) {
  for (;;) {
    arithmp::Factorization f;
    f.primes.push_back({2, 1, arithmp::Primality::proved});
    arithmp::Int m = 2;
    while (mpz_sizeinbase(m.get_mpz_t(), 2) < 250) {
      arithmp::Int q;
      const arithmp::Int start = rng.get_z_bits(20 + arithmp::Int(rng.get_z_range(13)).get_ui());
      mpz_nextprime(q.get_mpz_t(), start.get_mpz_t());
      m *= q;
      f.primes.push_back({q, 1, arithmp::Primality::proved});
    }
    if (mpz_probab_prime_p(arithmp::Int(m + 1).get_mpz_t(), 30) == 0) continue;
    // Repeated primes merged, in increasing order.
    std::sort(f.primes.begin(), f.primes.end(),
              [](const auto& a, const auto& b) { return a.p < b.p; });
    arithmp::Factorization merged;
    for (const auto& q : f.primes) {
      if (!merged.primes.empty() && merged.primes.back().p == q.p)
        ++merged.primes.back().e;
      else
        merged.primes.push_back(q);
    }
    Problem pr;
    pr.p = m + 1;
    pr.fl = merged;
    arithmp::Factorization fn;
    fn.primes.push_back({pr.p, 1, arithmp::Primality::probable});
    pr.g = arithmp::smallest_primitive_root(pr.p, fn, merged);
    arithmp::Int x = rng.get_z_range(m);
    mpz_powm(pr.h.get_mpz_t(), pr.g.get_mpz_t(), x.get_mpz_t(), pr.p.get_mpz_t());
    return pr;
  }
}

}  // namespace modarith_bench
