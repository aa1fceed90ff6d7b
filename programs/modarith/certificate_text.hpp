// The French text of a primality certificate, for the explained text of the commands.
#pragma once

#include <cstddef>

#include "arithmp/prime.hpp"
#include "console.hpp"

namespace explorer {

// Why p is prime, or only probably prime, as prove_prime answered: a proved p gets its
// certificate (write_certificate); a probable one "… est probablement premier (BPSW)" and the
// reason; a composite one "… est composé". Lines start with indent columns of blanks; numbers are
// written by shown(n, width). Each line ends with a newline.
void write_primality(console::Writer& out, const arithmp::Int& p,
                     const arithmp::PrimalityProof& proof, std::size_t width,
                     std::size_t indent = 0);

// Each node of the certificate: the test, the factored part against its bound, the witnesses and
// what they show, then each prime it uses in turn, two columns further in. A leaf (below 2^64)
// is one line.
void write_certificate(console::Writer& out, const arithmp::Certificate& certificate,
                       std::size_t width, std::size_t indent = 0);

}  // namespace explorer
