// The orders of the units modulo 121 and the list of its generators.
#pragma once

#include "console.hpp"

namespace generators_mod121 {

// The whole run: writes to out and pauses once, at the end.
void run(console::Writer& out, const console::Pause& pause);

}  // namespace generators_mod121
