#include "index_calculus_text.hpp"

#include <optional>
#include <string>

#include "arith64/montgomery.hpp"
#include "progress.hpp"

namespace explorer {

namespace {

using arith64::PrimePower;
using arith64::u64;

class Text : public arith64::IndexCalculusSteps {
 public:
  Text(console::Writer& out, console::Writer* err) : out_(out), err_(err) {}

  void on_start(u64 p, u64 q, u64, u64, u64 cofactor) override {
    p_ = p;
    out_ << "      calcul d'indice dans F_p, p = " << p << " ; q = " << q
         << ", c = (p − 1)/q = " << cofactor << "\n"
         << "        logarithmes modulo q des parties d'ordre q (x ↦ x^c), en base γ^c : "
            "log γ = 1, log δ = d\n";
  }

  void on_factor_base(unsigned bits, u64 bound, std::size_t size) override {
    out_ << "      base de facteurs : les " << size << " nombres premiers ≤ B = " << bound
         << ", choisi pour p de " << bits << " bits (u et v de " << (bits + 1) / 2
         << " bits environ)\n"
         << "      relations γ^k ≡ ±u/v (mod p), u et v < √p (Euclide sur p et γ^k, arrêté au "
            "premier reste < √p), gardées quand u et v n'ont que des facteurs ≤ B : "
            "k ≡ log u − log v (mod q), le signe disparaissant dans x ↦ x^c (c est pair)\n";
  }

  void on_first_relation(u64 k, u64 power, u64 u, u64 v, std::span<const PrimePower> fu,
                         std::span<const PrimePower> fv) override {
    out_ << "        première : γ^" << k << " ≡ " << power;
    fraction(power, u, v, fu, fv);
    out_ << '\n';
  }

  void on_relation_progress(std::size_t found, std::size_t target, u64) override {
    // Shown only when the search lasts long enough to be watched: a 64-bit p takes some 20 ms.
    if (!progress_ && err_ != nullptr)
      progress_.emplace(*err_, stderr_is_terminal(), target, "relations", "calcul d'indice");
    if (progress_) progress_->update(found);
  }

  void on_large_primes(u64 large, std::size_t partial, std::size_t combined) override {
    if (large == 0) return;
    progress_.reset();
    out_ << "        grands premiers : " << partial
         << (partial <= 1 ? " relation partielle" : " relations partielles")
         << " (un seul facteur premier entre B et " << large << "), " << combined
         << (combined <= 1 ? " combinée" : " combinées")
         << " à une précédente de même grand premier : leur différence est sur la base\n";
  }

  void on_relations(std::size_t found, std::size_t target, u64 candidates) override {
    progress_.reset();
    out_ << "        " << found << " relations (il en fallait " << target << ") parmi "
         << candidates << " puissances de γ essayées\n";
  }

  void on_elimination(const arith64::EliminationStats& s) override {
    out_ << "      élimination modulo q : " << s.rows << " équations, " << s.columns
         << " inconnues, " << s.weight << " coefficients\n"
         << "        creuse : " << s.sparse_pivots
         << (s.sparse_pivots <= 1 ? " inconnue éliminée" : " inconnues éliminées")
         << ", les plus grands premiers d'abord (les plus rares), " << s.fill
         << (s.fill <= 1 ? " coefficient créé\n" : " coefficients créés\n")
         << "        dense : le système restant, " << s.dense_rows << " × " << s.dense_columns
         << "\n"
         << "        rang " << s.rank << " pour " << s.columns << " inconnues";
    // Each missing rank leaves a direction free; the logarithms it touches stay unknown.
    const std::size_t free = s.columns > s.rank ? s.columns - s.rank : 0;
    if (s.undetermined == 0)
      out_ << " : tous les logarithmes sont déterminés";
    else
      out_ << " : " << free
           << (free <= 1 ? " degré de liberté, qui laisse " : " degrés de liberté, qui laissent ")
           << s.undetermined
           << (s.undetermined <= 1 ? " logarithme inconnu" : " logarithmes inconnus")
           << " (premiers absents des relations, ou trop peu liés aux autres)";
    out_ << " ; " << s.surplus_checked
         << (s.surplus_checked <= 1 ? " équation en surplus " : " équations en surplus ")
         << (s.consistent ? (s.surplus_checked <= 1 ? "réduite à 0 ≡ 0" : "réduites à 0 ≡ 0")
                          : "dont une contradictoire")
         << '\n';
  }

  void on_base_log_checked(u64 prime, u64 log, bool holds) override {
    if (!checks_started_) {
      out_
          << "      logarithmes de la base vérifiés par l^c ≡ (γ^c)^(log l) (mod p), pour les plus "
             "petits l, puis quelques-uns pris au hasard :\n";
      checks_started_ = true;
    }
    out_ << "        log " << prime << " = " << log << (holds ? "" : " *** FAUX ***") << '\n';
  }

  void on_individual_log(u64 k, u64 power, u64 u, u64 v, std::span<const PrimePower> fu,
                         std::span<const PrimePower> fv, u64 tries, u64 log) override {
    out_ << "      logarithme individuel : δ·γ^k friable ";
    if (tries == 1) {
      out_ << "au premier essai\n";
    } else {
      out_ << "au " << tries << "e essai\n";
    }
    out_ << "        δ·γ^" << k << " ≡ " << power;
    fraction(power, u, v, fu, fv);
    out_ << "\n        d ≡ log u − log v − " << k << " ≡ " << log << " (mod q)\n";
  }

  void on_give_up(Failure why) override {
    progress_.reset();
    out_ << "      calcul d'indice abandonné : ";
    switch (why) {
      case Failure::too_few_relations:
        out_ << "trop peu de relations";
        break;
      case Failure::inconsistent_system:
        out_ << "système contradictoire";
        break;
      case Failure::wrong_base_log:
        out_ << "un logarithme de la base est faux";
        break;
      case Failure::no_smooth_value:
        out_ << "aucun δ·γ^k friable sur les logarithmes connus";
        break;
      case Failure::wrong_individual_log:
        out_ << "γ^d ≢ δ";
        break;
    }
    out_ << '\n';
  }

 private:
  // " ≡ u/v, u = 2^2 · 3, v = 5 · 7", or " ≡ −u/v, …" when power·v ≡ −u; without the
  // factorisation of 1.
  void fraction(u64 power, u64 u, u64 v, std::span<const PrimePower> fu,
                std::span<const PrimePower> fv) {
    out_ << (arith64::mul_mod(power, v, p_) == u % p_ ? " ≡ " : " ≡ −") << u << '/' << v;
    if (u > 1) {
      out_ << ", " << u << " = ";
      factors(fu);
    }
    if (v > 1) {
      out_ << ", " << v << " = ";
      factors(fv);
    }
  }
  // 2^3 · 5 · 7, or 1 for the empty product.
  void factors(std::span<const PrimePower> f) {
    if (f.empty()) out_ << '1';
    for (std::size_t i = 0; i < f.size(); ++i) {
      if (i > 0) out_ << " · ";
      out_ << f[i].p;
      if (f[i].e > 1) out_ << '^' << f[i].e;
    }
  }

  console::Writer& out_;
  u64 p_ = 1;
  console::Writer* err_;
  std::optional<Progress> progress_;  // while relations are searched
  bool checks_started_ = false;
};

}  // namespace

std::unique_ptr<arith64::IndexCalculusSteps> index_calculus_text(console::Writer& out,
                                                                 console::Writer* err) {
  return std::make_unique<Text>(out, err);
}

}  // namespace explorer
