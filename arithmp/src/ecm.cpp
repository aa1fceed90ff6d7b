// One elliptic curve through GMP-ECM.
#include <ecm.h>

#include "arithmp/split.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define ARITHMP_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ARITHMP_LEAK_CHECKER 1
#endif
#endif
#ifdef ARITHMP_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

namespace arithmp {

namespace {

// GMP-ECM 7 never frees the curve that ecm_factor builds on each call (four small numbers): under
// the leak checker, what this thread allocates inside the call is left out of its report.
struct LibraryLeaks {
#ifdef ARITHMP_LEAK_CHECKER
  LibraryLeaks() {
    __lsan_disable();
  }
  ~LibraryLeaks() {
    __lsan_enable();
  }
#endif
};

// GMP-ECM asks a function without context whether to stop: each thread points it at its run's
// flag.
thread_local const std::atomic<bool>* current_stop = nullptr;

int stop_asap() {
  return current_stop && current_stop->load(std::memory_order_relaxed) ? 1 : 0;
}

}  // namespace

SplitResult ecm_curve(const Int& m, u64 sigma, u64 b1, u64 b2, const std::atomic<bool>* stop) {
  SplitResult r;
  if (m < 4 || mpz_even_p(m.get_mpz_t()) || sigma < 2 || sigma >= (u64{1} << 32)) return r;
  ecm_params params;
  ecm_init(params);
  params->method = ECM_ECM;
  params->param = ECM_PARAM_BATCH_SQUARE;
  mpz_set_ui(params->sigma, static_cast<unsigned long>(sigma));
  mpz_set_ui(params->B2, static_cast<unsigned long>(b2));
  params->stop_asap = stop_asap;
  current_stop = stop;
  Int f;
  [[maybe_unused]] const LibraryLeaks ignored;
  const int found = ecm_factor(f.get_mpz_t(), const_cast<mpz_ptr>(m.get_mpz_t()),
                               static_cast<double>(b1), params);
  current_stop = nullptr;
  ecm_clear(params);
  if (found > 0 && f > 1 && f < m) {
    r.d = f;
    r.stage = found == ECM_FACTOR_FOUND_STEP1 ? 1 : 2;
  }
  return r;
}

}  // namespace arithmp
