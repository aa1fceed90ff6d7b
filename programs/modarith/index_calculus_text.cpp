#include "index_calculus_text.hpp"

namespace explorer {

std::unique_ptr<arith64::IndexCalculusSteps> index_calculus_text(console::Writer&) {
  return std::make_unique<arith64::IndexCalculusSteps>();
}

}  // namespace explorer
