// The smallest prime factor of every n <= N by a segmented sieve of Eratosthenes, nothing more:
// the floor that scan --summary is measured against. Prints Σ spf(n) over 2 <= n <= N, so that
// no work can be left out.
//
//   plain_sieve N        (N < 2^40; 10^8, 1e8 and plain digits are read)
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kBlock = 1 << 15 };  // 128 KiB of 32-bit entries: the block stays in the core's L2

static uint64_t parse(const char* s) {
  const char* caret = strchr(s, '^');
  if (caret) {
    const uint64_t base = strtoull(s, NULL, 10), e = strtoull(caret + 1, NULL, 10);
    uint64_t v = 1;
    for (uint64_t i = 0; i < e; ++i) v *= base;
    return v;
  }
  if (strchr(s, 'e') || strchr(s, 'E')) return (uint64_t)strtod(s, NULL);
  return strtoull(s, NULL, 10);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: plain_sieve N\n");
    return 2;
  }
  const uint64_t n = parse(argv[1]);
  if (n < 2 || n >= (uint64_t)1 << 40) {
    fprintf(stderr, "plain_sieve: N must satisfy 2 <= N < 2^40\n");
    return 2;
  }
  uint64_t root = (uint64_t)sqrt((double)n);
  while (root * root > n) --root;
  while ((root + 1) * (root + 1) <= n) ++root;

  // The sieving primes up to √N, by a plain sieve of their own.
  unsigned char* small = calloc(root + 1, 1);
  uint32_t* primes = malloc(sizeof(uint32_t) * (root / 2 + 2));
  uint64_t* next = malloc(sizeof(uint64_t) * (root / 2 + 2));
  size_t count = 0;
  for (uint64_t p = 2; p <= root; ++p) {
    if (small[p]) continue;
    primes[count] = (uint32_t)p;
    next[count++] = p * p;
    for (uint64_t m = p * p; m <= root; m += p) small[m] = 1;
  }

  // spf[i] of lo + i, 0 for a prime: the sieving primes from the largest down, each writing
  // every multiple, so that the last write is the smallest, without a test.
  uint32_t* spf = malloc(sizeof(uint32_t) * kBlock);
  uint64_t sum = 0;
  for (uint64_t lo = 2; lo <= n; lo += kBlock) {
    const uint64_t hi = lo + kBlock - 1 < n ? lo + kBlock - 1 : n;
    const size_t len = (size_t)(hi - lo + 1);
    memset(spf, 0, sizeof(uint32_t) * len);
    size_t active = 0;
    while (active < count && (uint64_t)primes[active] * primes[active] <= hi) ++active;
    for (size_t k = active; k-- > 0;) {
      const uint32_t p = primes[k];
      uint64_t m = next[k];
      for (; m <= hi; m += p) spf[m - lo] = p;
      next[k] = m;
    }
    for (size_t i = 0; i < len; ++i) sum += spf[i] != 0 ? spf[i] : lo + i;
  }
  printf("%llu\n", (unsigned long long)sum);
  free(spf);
  free(next);
  free(primes);
  free(small);
  return 0;
}
