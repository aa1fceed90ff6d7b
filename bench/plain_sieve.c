/* The smallest prime factor of every n <= N by the plain sieve of Eratosthenes, the floor the
 * range benchmarks compare scan with: plain_sieve N prints the sum of the factors mod 2^64. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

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
  uint32_t* spf = calloc(n + 1, sizeof *spf);
  if (spf == NULL) {
    fprintf(stderr, "plain_sieve: out of memory\n");
    return 1;
  }
  for (uint64_t p = 2; p * p <= n; ++p)
    if (spf[p] == 0)
      for (uint64_t j = p * p; j <= n; j += p)
        if (spf[j] == 0) spf[j] = (uint32_t)p;
  uint64_t sum = 0;
  for (uint64_t k = 2; k <= n; ++k) sum += spf[k] != 0 ? spf[k] : k;
  printf("%llu\n", (unsigned long long)sum);
  free(spf);
  return 0;
}
