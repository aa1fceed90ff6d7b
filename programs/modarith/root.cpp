// modarith root K A N: every x modulo N with x^K ≡ A, modulo each prime by a discrete logarithm
// in the Sylow subgroups (Adleman–Manders–Miller), lifted and combined as for sqrt.
#include "explorer.hpp"
#include "modroots_command.hpp"

namespace explorer {

void add_root_command(CLI::App& app, Session& session) {
  add_roots_command(
      app, session,
      {"root",
       "Toutes les racines K-ièmes de A modulo N : modulo chaque premier une racine par un "
       "logarithme discret dans les sous-groupes de Sylow (Adleman–Manders–Miller) et les "
       "racines K-ièmes de l'unité, relevées (Hensel) et combinées par le théorème chinois.",
       {{"K", "l'exposant, 1 ≤ K < 2^64"},
        {"A", "un entier de signe quelconque, de toute taille"},
        {"N", "le module, N ≥ 1"}},
       nullptr});
}

}  // namespace explorer
