// modarith sqrt A N: every x modulo N with x² ≡ A, modulo each prime by Tonelli–Shanks or
// Cipolla, lifted to the prime powers and combined by the Chinese remainder theorem.
#include "explorer.hpp"
#include "modroots_command.hpp"

namespace explorer {

void add_sqrt_command(CLI::App& app, Session& session) {
  add_roots_command(
      app, session,
      {"sqrt",
       "Toutes les racines carrées de A modulo N : modulo chaque premier par Tonelli–Shanks ou "
       "Cipolla, relevées aux puissances de premiers (Hensel), combinées par le théorème "
       "chinois.",
       {{"A", "un entier de signe quelconque, de toute taille"}, {"N", "le module, N ≥ 1"}},
       nullptr});
}

}  // namespace explorer
