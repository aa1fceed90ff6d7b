/*
 * Writes a primality certificate as indented French prose, recomputing from it the derived numbers
 * the argument quotes. Control goes from the two public functions to write_node, which picks the
 * wording by test. For the tests that rest on a factored part of n − 1 or n + 1, it then calls
 * write_primes, which comes back to write_node for each large prime, so the text follows the tree
 * of proofs. Text holds the writer and the width that all these steps share. The certificate is
 * taken as already established: nothing here tests it again.
 */
#include "certificate_text.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "text.hpp"

namespace explorer {
namespace {

using arithmp::CertifiedFactor;
using arithmp::Int;
using arithmp::ProofTest;

// The certificate's numbers, each through shown().
class Text {
 public:
  Text(console::Writer& out, std::size_t width) : out_(out), width_(width) {}

  std::string number(const Int& n) const { return shown(n, width_); }

  // "2^3 · 5 · 17", the q^e of a factored part.
  std::string factors(const std::vector<CertifiedFactor>& list) const {
    std::string s;
    for (const CertifiedFactor& f : list) {
      if (!s.empty()) s += " · ";
      s += number(f.q);
      if (f.e > 1) s += "^" + std::to_string(f.e);
    }
    // An empty list is the empty product, 1.
    return s.empty() ? "1" : s;
  }

  // "F = 2 · 3 = 6 (3 bits)"; the product is left out when it would only repeat a single prime.
  std::string part(const char* name, const std::vector<CertifiedFactor>& list,
                   const Int& value) const {
    std::string s = std::string(name) + " = " + factors(list);
    if (list.size() > 1 || (list.size() == 1 && list[0].e > 1)) s += " = " + number(value);
    return s + " (" + std::to_string(arithmp::bit_length(value)) + " bits)";
  }

  void line(std::size_t indent, const std::string& text) {
    out_ << std::string(indent, ' ') << text << '\n';
  }

  // The bases for n − 1: one line per prime.
  void bases(std::size_t indent, const std::vector<CertifiedFactor>& list) {
    line(indent,
         "pour chaque premier q, une base a avec a^(n−1) ≡ 1 (mod n) et "
         "pgcd(a^((n−1)/q) − 1, n) = 1 :");
    for (const CertifiedFactor& f : list)
      line(indent + 2, "q = " + number(f.q) + " : a = " + number(f.witness));
  }

  // The Lucas sequences for n + 1: one line per prime.
  void sequences(std::size_t indent, const Int& d, const std::vector<CertifiedFactor>& list) {
    line(indent,
         "pour chaque premier q, une suite de Lucas U(P, Q) de discriminant P² − 4Q = D "
         "avec U_(n+1) ≡ 0 (mod n) et pgcd(U_((n+1)/q), n) = 1 :");
    for (const CertifiedFactor& f : list) {
      // Solves P² − 4Q = D for Q, since the certificate keeps only P and D; the division is exact
      // when P² ≡ D (mod 4). With P = 1 and D = 5, Q = (1 − 5) / 4 = −1.
      const Int q = (f.witness * f.witness - d) / 4;
      line(indent + 2, "q = " + number(f.q) + " : P = " + signed_number(f.witness) +
                           ", Q = " + signed_number(q));
    }
  }

  // The sign is written apart, so number() gets the absolute value and the minus is the same
  // character as in the formulas around it.
  std::string signed_number(const Int& x) const { return x < 0 ? "−" + number(-x) : number(x); }

 private:
  console::Writer& out_;
  std::size_t width_;
};

// Declared ahead because write_primes and write_node call each other.
void write_node(Text& t, const arithmp::Certificate& c, std::size_t indent);

// The primes the node used, in turn: those below 2^64 together on one line.
void write_primes(Text& t, const arithmp::Certificate& c, std::size_t indent) {
  std::string small;
  std::vector<const arithmp::Certificate*> large;
  std::vector<Int> said;
  for (const auto* list : {&c.factors, &c.plus_factors})
    for (const CertifiedFactor& f : *list) {
      // A prime that carries no proof gets no line; this test also guards the proof[0] below.
      if (f.proof.empty()) continue;
      if (f.proof[0].test == ProofTest::deterministic) {
        // 2 divides both n − 1 and n + 1: said once.
        if (std::find(said.begin(), said.end(), f.q) != said.end()) continue;
        said.push_back(f.q);
        small += (small.empty() ? "" : ", ") + t.number(f.q);
      } else {
        // Large primes wait so that the line of small ones comes first. They need no search for
        // repeats: a prime dividing both n − 1 and n + 1 divides 2. The pointers stay valid
        // because c outlives this call.
        large.push_back(&f.proof[0]);
      }
    }
  if (!said.empty())
    t.line(indent, small + (said.size() > 1 ? " : premiers" : " : premier") +
                       " (test BPSW, déterministe sous 2^64).");
  for (const arithmp::Certificate* sub : large) write_node(t, *sub, indent);
}

void write_node(Text& t, const arithmp::Certificate& c, std::size_t indent) {
  const std::string n = t.number(c.n);
  const std::size_t in = indent + 2;
  const std::string bits = std::to_string(arithmp::bit_length(c.n));
  switch (c.test) {
    case ProofTest::deterministic:
      t.line(indent, n + " est premier (test BPSW, déterministe sous 2^64).");
      return;
    // Both tests use the same bases and differ in the bound on F. For n = 31 and F = 6, F² = 36 >
    // 31 is enough: a prime factor ≡ 1 (mod 6) is at least 7, above √31.
    case ProofTest::pocklington:
    case ProofTest::bls: {
      const bool bls = c.test == ProofTest::bls;
      const Int f = c.factored_part();
      t.line(indent, n + " est premier, par le test de " +
                         (bls ? "Brillhart–Lehmer–Selfridge" : "Pocklington–Lehmer") +
                         " sur n − 1 = F·R :");
      t.line(in,
             t.part("F", c.factors, f) + (bls ? ", F³ ≥ n (" : ", F² > n (") + bits + " bits) ;");
      t.bases(in, c.factors);
      if (bls) {
        // c1 and c2 are the digits of R in base F. If n = (aF + 1)(bF + 1), then R = ab·F + (a +
        // b), so with both below F, c1² − 4·c2 = (a − b)². For 91 = 7 · 13 and F = 6: R = 15, c1 =
        // 3, c2 = 2, and 9 − 8 = 1 is a square, which gives the product away.
        const Int r = (c.n - 1) / f;
        const Int c1 = r % f, c2 = r / f;
        t.line(in,
               "tout facteur premier de n est donc ≡ 1 (mod F), et n en a au plus deux ; "
               "R = c2·F + c1 avec c1 = " +
                   t.number(c1) + ", c2 = " + t.number(c2) +
                   " : c1² − 4·c2 = " + t.signed_number(c1 * c1 - 4 * c2) +
                   " n'est pas un carré, donc n n'est pas un produit (aF + 1)(bF + 1).");
      } else {
        t.line(in, "tout facteur premier de n est donc ≡ 1 (mod F), donc > √n : n est premier.");
      }
      break;
    }
    // Here c.factors holds primes of n + 1, not of n − 1. The bound takes F − 1 because a prime
    // factor ≡ −1 (mod F) can be as small as that.
    case ProofTest::morrison:
      t.line(indent, n + " est premier, par le test de Morrison sur n + 1 = F·R :");
      t.line(in, t.part("F", c.factors, c.factored_part()) + ", (F − 1)² > n (" + bits +
                     " bits) ; D = " + t.signed_number(c.discriminant) + ", (D/n) = −1 ;");
      t.sequences(in, c.discriminant, c.factors);
      t.line(in, "tout facteur premier de n est donc ≡ ±1 (mod F), donc > √n : n est premier.");
      break;
    case ProofTest::bls_plus: {
      const Int f = c.factored_part();
      // If n = (aF + 1)(bF − 1), then R = ab·F + (b − a), and two squares are needed because b − a
      // may be negative. For 77 = 7 · 11 and F = 6: R = 13, c1 = 1, c2 = 2, and 1 + 8 = 3². For 65
      // = 13 · 5: R = 11, the digits borrow to c1 = 5, c2 = 1, and (6 − 5)² + 4 · 2 = 3².
      const Int r = (c.n + 1) / f, c1 = r % f, c2 = r / f;
      t.line(indent,
             n + " est premier, par le test de Brillhart–Lehmer–Selfridge sur n + 1 = F·R :");
      t.line(in, t.part("F", c.factors, f) + ", (F − 1)³ > n (" + bits +
                     " bits) ; D = " + t.signed_number(c.discriminant) + ", (D/n) = −1 ;");
      t.sequences(in, c.discriminant, c.factors);
      t.line(in,
             "tout facteur premier de n est donc ≡ ±1 (mod F), et n en a au plus deux ; "
             "R = c2·F + c1 avec c1 = " +
                 t.number(c1) + ", c2 = " + t.number(c2) +
                 " : ni c1² + 4·c2 = " + t.number(c1 * c1 + 4 * c2) +
                 " ni (F − c1)² + 4·(c2 + 1) = " + t.number((f - c1) * (f - c1) + 4 * (c2 + 1)) +
                 " n'est un carré, donc n n'est pas un produit (aF ± 1)(bF ∓ 1).");
      break;
    }
    case ProofTest::combined: {
      const Int f1 = c.factored_part();
      // F2 is multiplied out here from plus_factors, each q taken e times; an empty list leaves 1.
      Int f2 = 1, l;
      for (const CertifiedFactor& x : c.plus_factors)
        for (unsigned i = 0; i < x.e; ++i) f2 *= x.q;
      // The lcm and not the product, because F1 and F2 may share the factor 2: F1 = 6 and F2 = 4
      // fix n's prime factors modulo 12, not 24.
      mpz_lcm(l.get_mpz_t(), f1.get_mpz_t(), f2.get_mpz_t());
      t.line(indent, n + " est premier, par le test de Brillhart–Lehmer–Selfridge sur n − 1 = "
                         "F1·R1 et n + 1 = F2·R2 ensemble :");
      t.line(in, t.part("F1", c.factors, f1) + ", " + t.part("F2", c.plus_factors, f2) +
                     " ; D = " + t.signed_number(c.discriminant) + ", (D/n) = −1 ;");
      // With no prime on the n − 1 side, the heading of the bases would announce an empty list.
      if (!c.factors.empty()) t.bases(in, c.factors);
      t.sequences(in, c.discriminant, c.plus_factors);
      t.line(in,
             "tout facteur premier de n est donc ≡ 1 (mod F1) et ≡ ±1 (mod F2), soit deux "
             "classes modulo L = ppcm(F1, F2) (" +
                 std::to_string(arithmp::bit_length(l)) + " bits, n en a " + bits +
                 ") ; aucun nombre de ces classes entre 2 et √n ne divise n : n est premier.");
      break;
    }
    case ProofTest::aprcl: {
      const arithmp::AprclSummary& a = c.aprcl;
      std::string qs;
      for (arithmp::u64 q : a.primes) qs += (qs.empty() ? "" : ", ") + std::to_string(q);
      t.line(indent, n + " est premier, par le test APR-CL (sommes de Jacobi) :");
      t.line(in, "t = " + std::to_string(a.t) + ", s = e(t) = " + t.number(a.s) + " (" +
                     std::to_string(arithmp::bit_length(a.s)) + " bits), s² > n (" + bits +
                     " bits) ;");
      t.line(in, std::to_string(a.primes.size()) +
                     " nombres premiers impairs q avec q − 1 | t : " + qs + " ;");
      std::string extra;
      for (arithmp::u64 q : a.extra_primes)
        extra += (extra.empty() ? "" : ", ") + std::to_string(q);
      t.line(in, std::to_string(a.jacobi_tests) +
                     " tests de sommes de Jacobi, toutes les conditions vérifiées" +
                     (extra.empty() ? std::string(" ; les conditions l_p toutes satisfaites")
                                    : " ; les conditions l_p satisfaites avec les premiers "
                                      "supplémentaires q = " +
                                          extra) +
                     " ;");
      // Since s² > n, a factor up to √n is below s and so equals its residue r_i; that is why
      // trying the r_i alone settles it.
      t.line(in,
             "tout facteur premier de n est donc ≡ n^i (mod s) pour un i < t ; dernière étape : "
             "aucun des r_i ≡ n^i (mod s), 0 < i < t, ne divise n : n est premier.");
      // Returns instead of breaking: this test rests on no factored part, so there are no primes
      // to prove after it.
      return;
    }
  }
  // The tests that break out of the switch are complete only once the primes of their factored
  // parts are themselves shown prime.
  write_primes(t, c, in);
}

}  // namespace

// For a proved number the text takes n from the certificate; p itself is printed only in the
// probable and composite answers.
void write_primality(console::Writer& out, const arithmp::Int& p,
                     const arithmp::PrimalityProof& proof, std::size_t width, std::size_t indent) {
  Text t(out, width);
  switch (proof.status) {
    case arithmp::Primality::proved:
      write_node(t, proof.certificate, indent);
      return;
    case arithmp::Primality::probable:
      t.line(indent, t.number(p) +
                         " est probablement premier (BPSW) : aucune preuve trouvée dans "
                         "le temps imparti. Le test BPSW (pseudo-premier fort en base 2 "
                         "et pseudo-premier de Lucas fort) n'a aucun contre-exemple "
                         "connu, mais au-delà de 2^64 ce n'est pas une preuve.");
      return;
    case arithmp::Primality::composite:
      t.line(indent, t.number(p) + " est composé.");
      return;
  }
}

// Writes the same text as the proved case above, for a caller that holds a certificate without its
// PrimalityProof.
void write_certificate(console::Writer& out, const arithmp::Certificate& certificate,
                       std::size_t width, std::size_t indent) {
  Text t(out, width);
  write_node(t, certificate, indent);
}

}  // namespace explorer
