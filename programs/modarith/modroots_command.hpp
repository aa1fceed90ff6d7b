// The query sqrt and root share: every x modulo N with x^K ≡ A, explained or quiet.
#pragma once

#include "explorer.hpp"

namespace explorer {

// More roots than this are refused unless only their number is asked for.
inline constexpr u64 max_listed_roots = 100000;

// Registers sqrt (arguments A N, K = 2) or root (K A N, when the definition names three), with
// --count, and the query for both; definition.query is set here. The query throws InputError on
// bad input, and when there are more than max_listed_roots roots without --count.
void add_roots_command(CLI::App& app, Session& session, CommandDefinition definition);

}  // namespace explorer
