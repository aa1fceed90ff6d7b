#include "bsgs_dlog.hpp"

#include <algorithm>
#include <utility>

namespace bsgs_dlog {

int step_count;
int baby_steps[baby_table_size];
int baby_exponents[table_size];
int giant_steps[table_size];
int log_result;

namespace {

// The K the stages use: never more entries than the smaller tables hold.
int active_steps() {
  return std::clamp(step_count, 0, table_size);
}

// Products of two values in 1 .. 17 are brought back by subtraction while above 17.
int reduce(int v) {
  while (v > modulus) v -= modulus;
  return v;
}

}  // namespace

int first_primitive_root(int p) {
  // i + 1 < p rather than i < p - 1, which overflows for the smallest int.
  for (int i = 1; i + 1 < p; ++i) {
    // Wide, as b * i passes 2^31 once p exceeds 46341.
    long long b = i;
    int pass = 1;
    for (int e = 2; e <= 15; ++e) {
      b *= i;
      // The same as subtracting p while b > p, without the p-long loop: b stays in 1 .. p,
      // p itself included.
      if (b > p) b = (b - 1) % p + 1;
      if (b == 1) pass = 0;
    }
    if (pass) return i;
  }
  return 0;
}

int mod_inverse(int a, int m) {
  // Never a residue modulo m; the normalisation below would not end for m = 0.
  if (m <= 0) return 0;
  long long r0 = a, r1 = m, x0 = 1, x1 = 0;
  while (r1 != 0) {
    long long q = r0 / r1;
    long long r2 = r0 - q * r1;
    long long x2 = x0 - q * x1;
    r0 = r1;
    r1 = r2;
    x0 = x1;
    x1 = x2;
  }
  // Subtracting m while x0 >= m, then adding it while x0 < 0, in one step each.
  x0 %= m;
  if (x0 < 0) x0 += m;
  return static_cast<int>(x0);
}

int lookup_baby_step(console::Writer& out, int y, int j) {
  const int k_count = active_steps();
  for (int k = 0; k < k_count; ++k) {
    if (baby_steps[k] == y) {
      log_result = baby_exponents[k] + k_count * j;
      out << " \n\n *** L =" << log_result << "  (= " << baby_exponents[k] << " + " << k_count
          << "*" << j << ") ***\n\n";
      return 1;
    }
    // Ascending: y cannot come after a larger entry.
    if (baby_steps[k] > y) return 0;
  }
  return 0;
}

void take_baby_steps(console::Writer& out, int g) {
  const int k_count = active_steps();
  baby_steps[0] = 1;
  int v = 1;
  for (int e = 1; e < k_count; ++e) {
    v = reduce(v * g);
    baby_steps[e] = v;
  }
  out.line(" A : ");
  for (int e = 0; e < k_count; ++e) out << baby_steps[e] << " ";
  out.line("\n");
  for (int e = 0; e < k_count; ++e) baby_exponents[e] = e;
}

void sort_baby_steps() {
  const int k_count = active_steps();
  for (int i = 0; i + 1 < k_count; ++i) {
    for (int k = i + 1; k < k_count; ++k) {
      if (baby_steps[i] > baby_steps[k]) {
        std::swap(baby_steps[i], baby_steps[k]);
        std::swap(baby_exponents[i], baby_exponents[k]);
      }
    }
  }
}

void write_sorted_baby_steps(console::Writer& out) {
  const int k_count = active_steps();
  out.line(" A trie : ");
  for (int k = 0; k < k_count; ++k) out << "(" << baby_exponents[k] << " " << baby_steps[k] << ") ";
  out.line("\n");
}

int giant_step_factor(console::Writer& out, int g) {
  const int k_count = active_steps();
  const int ginv = mod_inverse(g, modulus);
  int w = ginv;
  for (int k = 2; k <= k_count; ++k) w = reduce(w * ginv);
  out << "\n g puissance -K : " << w << "\n";
  return w;
}

void take_giant_steps(console::Writer& out, int w) {
  const int k_count = active_steps();
  giant_steps[0] = target;
  if (lookup_baby_step(out, target, 0)) return;
  int y = target;
  for (int j = 1; j < k_count; ++j) {
    y = reduce(y * w);
    giant_steps[j] = y;
    if (lookup_baby_step(out, y, j)) return;
  }
}

void write_giant_steps(console::Writer& out) {
  const int k_count = active_steps();
  out.line(" B partiel: ");
  for (int j = 0; j < k_count; ++j) out << giant_steps[j] << " ";
  out.line("\n");
}

void verify(console::Writer& out, int g) {
  out.line(" Verification\n");
  const int L = log_result;
  int v = 1;
  for (int k = 1; k <= L; ++k) v = reduce(v * g);
  out << " " << g << " puissance " << L << " = " << v << " ";
  if (v != target) out << " *** FAUX ***";
  out.line("\n");
}

void clear_state() {
  step_count = 0;
  std::fill(std::begin(baby_steps), std::end(baby_steps), 0);
  std::fill(std::begin(baby_exponents), std::end(baby_exponents), 0);
  std::fill(std::begin(giant_steps), std::end(giant_steps), 0);
  log_result = 0;
}

void run(console::Writer& out) {
  // A no-op in the program, whose globals start at zero; a second run in a test starts alike.
  clear_state();
  out << "\n p = " << modulus << "       X = " << target << "\n\n";
  const int g = first_primitive_root(modulus);
  out << " base : " << g << "\n";
  step_count = steps;
  out << " K = " << step_count << "\n\n";
  take_baby_steps(out, g);
  sort_baby_steps();
  write_sorted_baby_steps(out);
  const int w = giant_step_factor(out, g);
  take_giant_steps(out, w);
  write_giant_steps(out);
  verify(out, g);
}

}  // namespace bsgs_dlog
