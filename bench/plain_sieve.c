/* The smallest prime factor of every n <= N by a plain sieve of Eratosthenes, in blocks that
 * stay in the cache: the floor the range benchmarks compare scan with. plain_sieve N prints the
 * sum of the factors mod 2^64. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { block = 1 << 15 };

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: plain_sieve N\n");
    return 2;
  }
  const uint64_t n = strtoull(argv[1], NULL, 10);
  if (n < 2 || n > 4000000000u) {
    fprintf(stderr, "plain_sieve: N must be 2 ... 4000000000\n");
    return 2;
  }
  /* The primes up to √N, by the same sieve on one small array. */
  uint32_t root = 1;
  while ((uint64_t)(root + 1) * (root + 1) <= n) ++root;
  unsigned char* composite = calloc(root + 1, 1);
  uint32_t* primes = malloc((root + 1) * sizeof *primes);
  uint32_t* spf = malloc(block * sizeof *spf);
  if (composite == NULL || primes == NULL || spf == NULL) {
    fprintf(stderr, "plain_sieve: out of memory\n");
    return 1;
  }
  size_t count = 0;
  for (uint32_t p = 2; p <= root; ++p) {
    if (composite[p]) continue;
    primes[count++] = p;
    for (uint64_t j = (uint64_t)p * p; j <= root; j += p) composite[j] = 1;
  }
  uint64_t sum = 0;
  for (uint64_t lo = 2; lo <= n; lo += block) {
    const uint64_t hi = lo + block - 1 < n ? lo + block - 1 : n;
    memset(spf, 0, block * sizeof *spf);
    for (size_t i = 0; i < count; ++i) {
      const uint64_t p = primes[i];
      if (p * p > hi) break;
      uint64_t j = p * p > lo ? p * p : (lo + p - 1) / p * p;
      for (; j <= hi; j += p)
        if (spf[j - lo] == 0) spf[j - lo] = (uint32_t)p;
    }
    for (uint64_t k = lo; k <= hi; ++k) sum += spf[k - lo] != 0 ? spf[k - lo] : k;
  }
  printf("%llu\n", (unsigned long long)sum);
  free(spf);
  free(primes);
  free(composite);
  return 0;
}
