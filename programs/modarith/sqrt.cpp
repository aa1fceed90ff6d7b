// modarith sqrt A N: every x modulo N with x² ≡ A, modulo each prime by Tonelli–Shanks or
// Cipolla, lifted to the prime powers and combined by the Chinese remainder theorem.
#include <memory>

#include "explorer.hpp"
#include "modroots_command.hpp"

namespace explorer {

void add_sqrt_command(CLI::App& app, Session& session) {
  const auto options = std::make_shared<RootsOptions>();
  CLI::App* command = add_command(
      app, session,
      {"sqrt",
       "Toutes les racines carrées de A modulo N : modulo chaque premier par Tonelli–Shanks ou "
       "Cipolla, relevées aux puissances de premiers (Hensel), combinées par le théorème "
       "chinois.",
       {{"A", "un entier de signe quelconque, |A| < 2^64 quand N < 2^64, sinon A ≥ 0"},
        {"N", "le module, N ≥ 1"}},
       [options](Session& s, const Numbers& args) { roots_query(s, args, false, *options); },
       true,
       "Forme courte (-q) : les racines par ordre croissant, séparées par une espace, ou "
       "« aucune » ; --count : leur nombre seulement. Plus de 10^5 racines ne s'écrivent "
       "qu'avec --count."});
  command->add_flag("--count", options->count, "seulement le nombre de racines");
}

}  // namespace explorer
