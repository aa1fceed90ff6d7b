/*
 * Turns the steps of an index-calculus run into French text, written as the computation reports
 * them. Two observers do this, one for 64-bit moduli and one for the linear sieve on larger
 * numbers; callers get them from the two functions at the end, behind their abstract interfaces.
 * Explanations go to out, while progress goes to err when one is given and is dropped before a
 * phase's results are written. Some callbacks store what later ones need: the modulus for choosing
 * a sign, the small prime that serves as base of the logarithms, and the durations for the last
 * line. The start and scaling steps must therefore come before the steps that use their values.
 */
#include "index_calculus_text.hpp"

#include <cstdio>
#include <optional>
#include <string>

#include "arith64/montgomery.hpp"
#include "progress.hpp"
#include "text.hpp"

namespace explorer {

namespace {

using arith64::PrimePower;
using arith64::u64;

// Observer for a 64-bit p. Logarithms are in base γ^c here, so log γ = 1 and the individual
// logarithm of δ is already the answer d.
class Text : public arith64::IndexCalculusSteps {
 public:
  // Both writers are kept by address and must outlive the observer; a null err turns the progress
  // off.
  Text(console::Writer& out, console::Writer* err) : out_(out), err_(err) {}

  void on_start(u64 p, u64 q, u64, u64, u64 cofactor) override {
    // Kept for fraction(), which works modulo p to find the sign of a relation.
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

  // Only one relation is written out, as a sample; the others appear as counts.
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
    // Without err the optional is still empty here and the report is ignored.
    if (progress_) progress_->update(found);
  }

  void on_large_primes(u64 large, std::size_t partial, std::size_t combined) override {
    // A zero bound means that no large primes were used, so there is nothing to say; on_relations
    // then ends the progress itself.
    if (large == 0) return;
    progress_.reset();
    out_ << "        grands premiers : " << partial
         << (partial <= 1 ? " relation partielle" : " relations partielles")
         << " (un seul facteur premier entre B et " << large << "), " << combined
         << (combined <= 1 ? " combinée" : " combinées")
         << " à une précédente de même grand premier : leur différence est sur la base\n";
  }

  void on_relations(std::size_t found, std::size_t target, u64 candidates) override {
    // Does nothing when on_large_primes has already dropped the progress: resetting an empty
    // optional is harmless.
    progress_.reset();
    out_ << "        " << found << " relations (il en fallait " << target << ") parmi "
         << candidates << " puissances de γ essayées\n";
  }

  // Reports the sparse phase, then the dense one, then the rank, and ends with what the surplus
  // equations say about the whole system.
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
    // The test is on the unknown logarithms, not on the free directions, since one direction can
    // touch several of them. With 100 columns and rank 98, free is 2, while undetermined may be
    // larger.
    if (s.undetermined == 0)
      out_ << " : tous les logarithmes sont déterminés";
    else
      out_ << " : " << free
           << (free <= 1 ? " degré de liberté, qui laisse " : " degrés de liberté, qui laissent ")
           << s.undetermined
           << (s.undetermined <= 1 ? " logarithme inconnu" : " logarithmes inconnus")
           << " (premiers absents des relations, ou trop peu liés aux autres)";
    // A surplus equation adds no rank: it must reduce to 0 ≡ 0, so it acts as a check on the
    // others.
    out_ << " ; " << s.surplus_checked
         << (s.surplus_checked <= 1 ? " équation en surplus " : " équations en surplus ")
         << (s.consistent ? (s.surplus_checked <= 1 ? "réduite à 0 ≡ 0" : "réduites à 0 ≡ 0")
                          : "dont une contradictoire")
         << '\n';
  }

  void on_base_log_checked(u64 prime, u64 log, bool holds) override {
    // The heading is written with the first check only, so a run without checks shows no empty
    // heading.
    if (!checks_started_) {
      out_
          << "      logarithmes de la base vérifiés par l^c ≡ (γ^c)^(log l) (mod p), pour les plus "
             "petits l, puis quelques-uns pris au hasard :\n";
      checks_started_ = true;
    }
    // A failed check is marked on its line and the text goes on; stopping is left to the
    // computation, which reports it through on_give_up.
    out_ << "        log " << prime << " = " << log << (holds ? "" : " *** FAUX ***") << '\n';
  }

  // From δ·γ^k ≡ ±u/v, taking logarithms gives d + k ≡ log u − log v modulo q, hence the last
  // line; the sign has no logarithm there because c is even.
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
    // The search may be given up while its progress is still shown, so it is dropped here too.
    progress_.reset();
    out_ << "      calcul d'indice abandonné : ";
    // There is no default: a new Failure value needs its own case, or the line would stop after
    // the colon.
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
    // power ≡ u/v exactly when power·v ≡ u, which avoids a modular inverse; u is reduced to
    // compare with the reduced product. With p = 23, u = 3, v = 2, power 13 gives 26 ≡ 3 and the
    // plus sign, while power 10 gives 20 ≡ −3 and the minus sign. The minus sign is not checked
    // apart: the caller must pass a true relation.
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
    // The callers above skip the value 1, so this only matters for an empty list passed with a
    // larger number.
    if (f.empty()) out_ << '1';
    for (std::size_t i = 0; i < f.size(); ++i) {
      if (i > 0) out_ << " · ";
      out_ << f[i].p;
      if (f[i].e > 1) out_ << '^' << f[i].e;
    }
  }

  console::Writer& out_;
  // Placeholder until on_start gives the real modulus.
  u64 p_ = 1;
  console::Writer* err_;
  std::optional<Progress> progress_;  // while relations are searched
  bool checks_started_ = false;
};

// Seconds with a decimal comma: "0,35 s".
std::string seconds_text(double seconds) {
  char text[32];
  // Two decimals below 10 s and one from there on: 3.456 gives "3,46 s" and 12.34 gives "12,3 s".
  std::snprintf(text, sizeof text, seconds < 10 ? "%.2f s" : "%.1f s", seconds);
  std::string s = text;
  // Done on the finished text, as the format itself writes a point.
  for (char& c : s)
    if (c == '.') c = ',';
  return s;
}

// The linear sieve beyond 2^64; its ⌈√p⌉ is called S, as H is the logarithm's target. Times go to
// the last line, where the reader sees which phase costs what.
class TextMp : public arithmp::IndexCalculusMpSteps, public arithmp::KernelSteps {
 public:
  TextMp(console::Writer& out, console::Writer* err, std::size_t width)
      : out_(out), err_(err), width_(width) {}
  // This member hides the free function of the same name inside the class, so the call has to be
  // qualified. It applies the width to each large number of the text.
  std::string shown(const arithmp::Int& x) const { return explorer::shown(x, width_); }

  // Unlike the 64-bit text, γ has no logarithm fixed in advance: the relations leave a common
  // factor free, and both γ and δ get their logarithms later.
  void on_start(const arithmp::Int& p, const arithmp::Int& q,
                const arithmp::Int& cofactor) override {
    out_ << "      calcul d'indice dans F_p, p = " << shown(p) << " ; q = " << shown(q)
         << ", c = (p − 1)/q = " << shown(cofactor) << "\n"
         << "        logarithmes modulo q des parties d'ordre q (x ↦ x^c), le signe disparaissant "
            "(c est pair) ; les relations ne font pas intervenir γ : elles donnent les "
            "logarithmes à un facteur près, fixé par log l0 = 1 pour un petit premier l0\n";
  }

  void on_factor_base(unsigned bits, u64 bound, std::size_t primes, u64 span, u64 large,
                      const arithmp::Int& h, const arithmp::Int& j) override {
    // As S² = p + J, expanding the product modulo p leaves J + (c1 + c2)·S + c1·c2. With p = 101,
    // S = 11 and J = 20, c1 = 0 and c2 = 1 give 11·12 = 132 ≡ 31 = 20 + 11.
    out_ << "      crible linéaire : S = ⌈√p⌉ = " << shown(h) << ", J = S² − p = " << shown(j)
         << " ; (S + c1)(S + c2) ≡ J + (c1 + c2)·S + c1·c2 (mod p), un nombre de l'ordre de "
            "(c1 + c2)·√p au lieu de p\n"
         << "      base de facteurs : les " << primes << " nombres premiers ≤ B = " << bound
         << " et les " << span + 1 << " nombres S + c, 0 ≤ c ≤ C = " << span
         << ", choisis pour p de " << bits << " bits\n"
         << "      pour chaque c1, le nombre est affine en c2 : les c2 où l le divise forment "
            "une progression de raison l, criblée par logarithmes de 0 ≤ c1 ≤ c2 ≤ C ; les "
            "candidats sont confirmés par un second passage ; gardés quand il ne reste que des "
            "facteurs ≤ B";
    // The sentence is built in pieces: the large-prime clause is added only when L exceeds B, and
    // the relation closes it in both cases.
    if (large > bound) out_ << ", ou un seul premier entre B et L = " << large;
    out_ << " : log(S + c1) + log(S + c2) ≡ Σ e·log l (mod q)\n";
  }

  void on_first_relation(u64 c1, u64 c2, const arithmp::Int& value,
                         const std::vector<arith64::PrimePower>& f) override {
    out_ << "        première : (S + " << c1 << ")(S + " << c2 << ") ≡ " << shown(value) << " = ";
    write_factorization(out_, f);
    out_ << '\n';
  }

  // The bar is created at the first report, with the target known then; later reports only move
  // it.
  void on_relation_progress(std::size_t found, std::size_t target, u64) override {
    if (!progress_ && err_ != nullptr)
      progress_.emplace(*err_, stderr_is_terminal(), target, "relations", "calcul d'indice");
    if (progress_) progress_->update(found);
  }

  void on_relations(std::size_t full, std::size_t partial, std::size_t combined, std::size_t target,
                    u64 rows, unsigned, double seconds) override {
    progress_.reset();
    // Kept for on_answer, which writes all the times together.
    sieve_seconds_ = seconds;
    if (partial > 0)
      out_ << "        grands premiers : " << partial
           << (partial <= 1 ? " relation partielle, " : " relations partielles, ") << combined
           << (combined <= 1 ? " combinée" : " combinées")
           << " à une précédente de même grand premier : leur différence ne le contient plus\n";
    // A combined relation counts like a full one: 300 full and 120 combined make 420, of which 300
    // are on the base alone.
    out_ << "        " << full + combined << " relations (il en fallait " << target << "), " << full
         << " sur la base seule, en criblant " << rows
         << (rows <= 1 ? " valeur de c1\n" : " valeurs de c1\n");
  }

  // The same object also observes the kernel computation, so on_progress and on_kernel share its
  // state. The pointer is only lent: the observer stays owned by whoever holds it.
  arithmp::KernelSteps* kernel_steps() override { return this; }
  void on_progress(std::size_t iteration, std::size_t of) override {
    // The linear algebra has its own progress, separate from that of the relations, with
    // iterations as its unit.
    if (!solver_ && err_ != nullptr)
      solver_.emplace(*err_, stderr_is_terminal(), of, "itérations", "algèbre linéaire");
    if (solver_) solver_->update(iteration);
  }

  void on_kernel(std::size_t rows, std::size_t columns, std::size_t weight,
                 const arithmp::KernelStats& s, bool found) override {
    solver_.reset();
    // Added up rather than assigned, so that several kernel computations in one run all count in
    // the final time.
    algebra_seconds_ += s.filter_seconds + s.reduce_seconds + s.solve_seconds;
    out_ << "      système homogène modulo q : " << rows << " relations, " << columns
         << " inconnues présentes, " << weight << " coefficients\n"
         << "        filtrage (inconnues d'une seule relation, puis relations en trop) : "
         << s.filtered_rows << " × " << s.filtered_columns << ", " << s.filtered_weight
         << " coefficients\n"
         << "        élimination structurée : " << s.reduced_rows << " × " << s.reduced_columns
         << ", " << s.reduced_weight << " coefficients\n"
         << "        " << s.solver;
    // With no iterations counted, the solver's name stands alone.
    if (s.iterations > 0) out_ << ", " << s.iterations << " itérations";
    out_ << (found ? " : un vecteur non nul du noyau\n" : " : aucun vecteur non nul du noyau\n");
  }

  void on_scaled(u64 l0, std::size_t known, std::size_t primes) override {
    // Stored because the base-log checks and the individual logarithms both name this prime in
    // their formulas.
    l0_ = l0;
    out_ << "      logarithmes en base " << l0 << "^c (log " << l0 << " = 1) : " << known << " des "
         << primes
         << " premiers de la base connus, les autres absents des relations "
            "gardées\n";
    // A new scaling starts a new series of checks, which needs its heading again, with the new l0.
    checks_started_ = false;
  }

  void on_base_log_checked(u64 prime, const arithmp::Int& log, bool holds) override {
    if (!checks_started_) {
      out_ << "      vérifiés par l^c ≡ (" << l0_
           << "^c)^(log l) (mod p), pour les plus petits l, puis quelques-uns pris au hasard :\n";
      checks_started_ = true;
    }
    out_ << "        log " << prime << " = " << shown(log) << (holds ? "" : " *** FAUX ***")
         << '\n';
  }

  void on_large_logs(std::size_t known) override {
    // Nothing is said when no large prime got a logarithm.
    if (known == 0) return;
    out_ << "      et ceux de " << known << (known <= 1 ? " grand premier" : " grands premiers")
         << ", chacun tiré d'une relation partielle dont les autres logarithmes sont connus\n";
  }

  void on_more_large_primes(u64 rows, std::size_t added, std::size_t known, double) override {
    out_ << "      aucune valeur friable : " << rows
         << (rows <= 1 ? " valeur de c1 de plus criblée" : " valeurs de c1 de plus criblées")
         << " pour leurs relations partielles, " << added
         << (added <= 1 ? " grand premier de plus" : " grands premiers de plus") << " (" << known
         << " en tout)\n";
  }

  // Serves both γ and δ, as of_delta tells. Since log l0 = 1, y·l0^k ≡ ±u/v gives log y ≡ log u −
  // log v − k modulo q.
  void on_individual_log(bool of_delta, const arithmp::Int& k, const arithmp::Int& power, u64 u,
                         u64 v, const std::vector<arith64::PrimePower>& fu,
                         const std::vector<arith64::PrimePower>& fv, u64 tries,
                         const arithmp::Int& log, double seconds) override {
    // Each call adds its time, so the total covers γ and δ together.
    descent_seconds_ += seconds;
    const char* y = of_delta ? "δ" : "γ";
    out_ << "      logarithme individuel de " << y << " : " << y << "·" << l0_
         << "^k ≡ ±u/v, u et v "
         << "< √p (Euclide sur p et " << y << "·" << l0_ << "^k, arrêté au premier reste < √p), "
         << "friables ";
    if (tries == 1)
      out_ << "au premier essai\n";
    else
      out_ << "au " << tries << "e essai\n";
    out_ << "        k = " << shown(k) << " : " << y << "·" << l0_ << "^k ≡ " << shown(power)
         << ", u = " << u << " = ";
    write_factorization(out_, fu);
    out_ << ", v = " << v << " = ";
    write_factorization(out_, fv);
    out_ << "\n        log " << y << " ≡ log u − log v − k ≡ " << shown(log) << " (mod q)\n";
  }

  void on_answer(const arithmp::Int&, const arithmp::Int&, const arithmp::Int& d) override {
    // Dividing the two logarithms removes the base l0. With q = 11, log δ = 7 and log γ = 3, the
    // inverse of 3 is 4 and d ≡ 28 ≡ 6; indeed 3·6 = 18 ≡ 7.
    out_ << "      d ≡ log δ / log γ ≡ " << shown(d) << " (mod q)\n"
         << "      temps : crible " << seconds_text(sieve_seconds_) << ", algèbre linéaire "
         << seconds_text(algebra_seconds_) << ", logarithmes individuels "
         << seconds_text(descent_seconds_) << '\n';
  }

  void on_give_up(Failure why) override {
    // Giving up can happen in the relation search or in the linear algebra, so both progress
    // displays are dropped before the reason is written.
    progress_.reset();
    solver_.reset();
    // In the order of Failure.
    static constexpr const char* reasons[] = {
        "trop peu de relations dans l'intervalle criblé",
        "aucun vecteur non nul du noyau",
        "un logarithme de la base reste faux",
        "aucun y·l0^k friable sur les logarithmes connus",
        "γ^d ≢ δ",
    };
    // The value of why is used directly as an index, so the table must keep one entry for each
    // Failure, in the same order; a value beyond it would read past the end.
    out_ << "      calcul d'indice abandonné : " << reasons[static_cast<int>(why)] << '\n';
  }

 private:
  console::Writer& out_;
  console::Writer* err_;
  std::size_t width_;
  // Replaced by on_scaled, which has to come before any text that names l0.
  u64 l0_ = 2;
  // Empty outside their own phase: progress_ for the relations, solver_ for the kernel.
  std::optional<Progress> progress_, solver_;
  bool checks_started_ = false;
  // Zero until their phases report, so a phase that never reports shows as "0,00 s".
  double sieve_seconds_ = 0, algebra_seconds_ = 0, descent_seconds_ = 0;
};

}  // namespace

std::unique_ptr<arithmp::IndexCalculusMpSteps> index_calculus_mp_text(console::Writer& out,
                                                                      console::Writer* err,
                                                                      std::size_t width) {
  // The caller owns the observer, but not the writers it refers to, which must live as long as it
  // does.
  return std::make_unique<TextMp>(out, err, width);
}

std::unique_ptr<arith64::IndexCalculusSteps> index_calculus_text(console::Writer& out,
                                                                 console::Writer* err) {
  return std::make_unique<Text>(out, err);
}

}  // namespace explorer
