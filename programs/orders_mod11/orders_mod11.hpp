// The power cycle and order of every unit modulo 11, then the units grouped by order.
#pragma once

#include "console.hpp"

namespace orders_mod11 {

// The whole run: writes to out and pauses twice, after the cycles and at the end.
void run(console::Writer& out, const console::Pause& pause);

}  // namespace orders_mod11
