// Checks of the commands' quiet answers by arithmetic of their own, for the command-line fuzzer
// and the tests: trial division, the tests' Miller–Rabin, plain powers. None of them calls the
// routines that found the answers, nor the checks the explorer runs on them.
#pragma once

#include <string>
#include <vector>

#include "explorer.hpp"

namespace explorer {

// The words of a line, separated by the blanks --batch separates them by.
std::vector<std::string> blank_separated(const std::string& line);

// Each takes the numbers of one query the command accepted (well-formed, in range) and its quiet
// answer without the newline, and says whether the answer is right. A malformed answer is wrong.
// Factor: beyond 2^64 also the marks of a probable prime and of a composite part left.
bool check_factor_answer(const Numbers& numbers, const std::string& answer);
// The order's primes by trial division up to 2^20; a cofactor above 2^40 that is composite is
// not split, and then only a^k ≡ 1 is checked.
bool check_order_answer(const Numbers& numbers, const std::string& answer);
// φ, λ and the invariant factors by trial division for N < 2^40; above, only their shape (a
// divisor chain whose product is φ, ending in λ).
bool check_structure_answer(const Numbers& numbers, const std::string& answer);
// By trial division: for N well below 2^40 only.
bool check_orders_answer(const Numbers& numbers, const std::string& answer);
// The smallest primitive root by plain powers over φ's primes, every smaller unit failing, or
// « aucune » exactly when U(N) is not cyclic; when trial division leaves a composite cofactor of
// N, only the answer's shape.
bool check_primroot_answer(const Numbers& numbers, const std::string& answer);
// G^x ≡ H by a plain power and, for N < 2^40, x below the order of G found by trial division;
// « aucune » disproved by H^m ≡ 1 and every power of G when the order m is at most 2^16.
bool check_dlog_answer(const Numbers& numbers, const std::string& answer);
// (A/N) from N's primes by trial division up to 2^20 (a prime cofactor by the tests'
// Miller–Rabin), Euler's criterion on plain powers and A mod 8 for 2; with a composite cofactor
// above 2^40, only that the answer is 0 exactly when gcd(A, N) > 1.
bool check_jacobi_answer(const Numbers& numbers, const std::string& answer);
// A·x ≡ 1 (mod N) with 0 ≤ x < N, or « aucune » exactly when gcd(A, N) > 1, at any size.
bool check_inverse_answer(const Numbers& numbers, const std::string& answer);
// « x m »: m the lcm of the moduli, 0 ≤ x < m, x ≡ Ai (mod Ni) for each i; « aucune » exactly
// when some pair disagrees modulo the gcd of its moduli.
bool check_crt_answer(const Numbers& numbers, const std::string& answer);
// composé exactly when Miller–Rabin on the first twelve primes as bases fails (exact below
// 2^64; above, the primes below 100 as bases too); premier below 2^64 otherwise, premier or
// probable above.
bool check_isprime_answer(const Numbers& numbers, const std::string& answer);

// Every root given by a plain power, in increasing order, and their number by brute force modulo
// each prime power of N when all are at most 2^16 (trial division); « aucune » likewise, and
// taken as it is above that size.
bool check_sqrt_answer(const Numbers& numbers, const std::string& answer);
// As check_sqrt_answer, for x^K ≡ A.
bool check_root_answer(const Numbers& numbers, const std::string& answer);

}  // namespace explorer
