#include "index_calculus_text.hpp"

#include <unistd.h>

#include <string>

namespace explorer {

namespace {

using arith64::PrimePower;
using arith64::u64;

// Progress on standard error, on one line rewritten in place, only when it is a terminal.
class Progress {
 public:
  Progress() : on_(isatty(STDERR_FILENO) == 1) {}
  ~Progress() { clear(); }
  void show(std::size_t found, std::size_t target) {
    if (!on_) return;
    std::string text = "\rrelations : " + std::to_string(found) + " / " + std::to_string(target);
    put(text);
    shown_ = true;
  }
  void clear() {
    if (shown_) put("\r\033[K");
    shown_ = false;
  }

 private:
  static void put(const std::string& text) {
    // Progress is a courtesy: a failed write to the terminal changes nothing.
    [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
  }
  bool on_;
  bool shown_ = false;
};

class Text : public arith64::IndexCalculusSteps {
 public:
  explicit Text(console::Writer& out) : out_(out) {}

  void on_start(u64 p, u64 q, u64 gamma, u64 delta, u64 cofactor) override {
    out_ << "    Calcul d'indice dans F_p, p = " << p << ", pour γ = " << gamma
         << " et δ = " << delta << " dans le sous-groupe d'ordre q = " << q << ".\n"
         << "    Les logarithmes modulo q sont ceux des parties d'ordre q : x ↦ x^c, c = (p − 1)/q "
            "= "
         << cofactor << ", en base γ^c ; log γ = 1, et log δ est la réponse.\n";
  }

  void on_factor_base(unsigned bits, u64 bound, std::size_t size) override {
    out_ << "    Base de facteurs : les " << size << " nombres premiers jusqu'à B = " << bound
         << ", borne choisie pour p de " << bits << " bits.\n"
         << "    Relations : γ^k ≡ u/v (mod p), u et v d'environ √p (algorithme d'Euclide sur p "
            "et γ^k arrêté au premier reste < √p), gardées quand u et v n'ont que des facteurs "
            "premiers ≤ B ; chacune donne k ≡ log u − log v (mod q).\n";
  }

  void on_first_relation(u64 k, u64 power, u64 u, u64 v, std::span<const PrimePower> fu,
                         std::span<const PrimePower> fv) override {
    out_ << "    Première relation : γ^" << k << " ≡ " << power << " ≡ " << u << "/" << v
         << ", avec " << u << " = ";
    factors(fu);
    out_ << " et " << v << " = ";
    factors(fv);
    out_ << ".\n";
  }

  void on_relation_progress(std::size_t found, std::size_t target, u64) override {
    if (found == target || found % 32 == 0) progress_.show(found, target);
  }

  void on_relations(std::size_t found, std::size_t target, u64 candidates) override {
    progress_.clear();
    out_ << "    Relations trouvées : " << found << " (il en fallait " << target << "), parmi "
         << candidates << " puissances de γ essayées.\n";
  }

  void on_elimination(const arith64::EliminationStats& s) override {
    out_ << "    Élimination modulo q : " << s.rows << " équations, " << s.columns << " inconnues, "
         << s.weight << " coefficients non nuls.\n"
         << "      Élimination creuse de " << s.sparse_pivots
         << " inconnues (les plus grands nombres premiers, les plus rares), " << s.fill
         << " coefficients créés ; puis élimination dense d'un système " << s.dense_rows << " × "
         << s.dense_columns << ".\n"
         << "      Rang " << s.rank << " ; " << s.undetermined
         << " logarithmes non déterminés (nombres premiers absents des relations) ; "
         << s.surplus_checked << " équations en surplus réduites à 0 ≡ "
         << (s.consistent ? "0" : "autre chose que 0 : système contradictoire") << ".\n";
  }

  void on_base_log_checked(u64 prime, u64 log, bool holds) override {
    if (!checks_started_) {
      out_ << "    Vérification de logarithmes de la base : l^c ≡ (γ^c)^(log l) (mod p).\n";
      checks_started_ = true;
    }
    out_ << "      log " << prime << " = " << log << (holds ? " : vérifié" : " : FAUX") << "\n";
  }

  void on_individual_log(u64 k, u64 power, u64 u, u64 v, std::span<const PrimePower> fu,
                         std::span<const PrimePower> fv, u64 tries, u64 log) override {
    out_ << "    Logarithme individuel : δ·γ^" << k << " ≡ " << power << " ≡ " << u << "/" << v
         << " (mod p), avec " << u << " = ";
    factors(fu);
    out_ << " et " << v << " = ";
    factors(fv);
    out_ << " (" << tries << (tries == 1 ? " essai" : " essais") << ").\n"
         << "      log δ ≡ log u − log v − " << k << " ≡ " << log << " (mod q).\n";
  }

  void on_give_up(Failure why) override {
    progress_.clear();
    out_ << "    Calcul d'indice abandonné : ";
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
        out_ << "γ^log ≢ δ";
        break;
    }
    out_ << ".\n";
  }

 private:
  // 2^3·5·7, or 1 for the empty product.
  void factors(std::span<const PrimePower> f) {
    if (f.empty()) out_ << "1";
    for (std::size_t i = 0; i < f.size(); ++i) {
      if (i > 0) out_ << "·";
      out_ << f[i].p;
      if (f[i].e > 1) out_ << "^" << f[i].e;
    }
  }

  console::Writer& out_;
  Progress progress_;
  bool checks_started_ = false;
};

}  // namespace

std::unique_ptr<arith64::IndexCalculusSteps> index_calculus_text(console::Writer& out) {
  return std::make_unique<Text>(out);
}

}  // namespace explorer
