// The orders of the units modulo 100, then the units of maximal and of half-maximal order.
#pragma once

#include "console.hpp"

namespace orders_mod100 {

// The whole run: writes to out and pauses once, at the end.
void run(console::Writer& out, const console::Pause& pause);

}  // namespace orders_mod100
