// The French text of an index-calculus run, as an observer the logarithm's text hands down.
#pragma once

#include <memory>

#include "arith64/index_calculus.hpp"
#include "arithmp/index_calculus.hpp"
#include "console.hpp"

namespace explorer {

// The steps written to out; err, when given, gets the progress line of the relation search.
std::unique_ptr<arith64::IndexCalculusSteps> index_calculus_text(console::Writer& out,
                                                                 console::Writer* err = nullptr);

// The same beyond 2^64 (the linear sieve), numbers cut to width columns (0: whole).
std::unique_ptr<arithmp::IndexCalculusMpSteps> index_calculus_mp_text(console::Writer& out,
                                                                      console::Writer* err,
                                                                      std::size_t width);

}  // namespace explorer
