// Pieces of French text the commands share.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "arith64/factor.hpp"
#include "arithmp/integer.hpp"
#include "console.hpp"

namespace explorer {

using arith64::u64;

// n's digits in the explained text ('-' before a negative n): whole when they fit width columns
// (0: no limit), else cut in the middle with their count, "1234…5678 (617 chiffres)", the piece
// width columns wide, but with at least 4 digits on each side (so wider than a width below about
// 24), and never when it would be no narrower than the whole. Final answers are written whole.
std::string shown(const arithmp::Int& n, std::size_t width);

// Columns a UTF-8 text takes: its bytes, less the continuation bytes.
std::size_t columns(std::string_view text);

// text with each of its lines wrapped at blanks to fit width columns, for the help. Some blanks
// do not break: a quotation « … » stays whole, a line starts with none of ; : ! ?, and a
// formula stays whole around its operators (= ≡ ≤ < × | …) and around "(mod".
std::string wrap_text(std::string_view text, std::size_t width = 80);

// Whether a line may not break on either side of word: an operator, or "(mod".
bool is_break_operator(std::string_view word);
// Whether a line may not start with word: ; : ! ? and a closing ».
bool is_closing(std::string_view word);
// words (of one line) joined into the pieces no break may split, by the rules of wrap_text.
std::vector<std::string> unbreakable_pieces(const std::vector<std::string_view>& words);

// p^e separated by sep: "2^3 · 3^2 · 5" (sep " · ") or "2^3 3^2 5" (sep " "); "1" when empty.
void write_factorization(console::Writer& out, const arith64::Factorization& f,
                         std::string_view sep = " · ");

// value, then " = 2^2 · 5" unless the factorisation would only repeat it (1, or a prime).
void write_factored(console::Writer& out, u64 value, const arith64::Factorization& f);

// "Factorisation du module : 100 = 2^2 · 5^2", or "… : 17 est premier", and a newline.
void write_modulus_factorization(console::Writer& out, u64 n, const arith64::Factorization& f);

// One prime power "p^e", or "p" when e = 1.
void write_prime_power(console::Writer& out, const arith64::PrimePower& pp);

// "1 élément", "40 éléments".
void write_count(console::Writer& out, u64 count, std::string_view one, std::string_view many);

}  // namespace explorer
