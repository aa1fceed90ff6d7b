// The line --version writes: the version, and the commit the program was built from.
#pragma once

#include <string>

namespace explorer {

// "modarith 1.0.0 (commit 0123456789ab)", with ", modifié" inside the parentheses when the
// tracked files differed from that commit; the version alone when built outside a git checkout.
std::string version_line();

}  // namespace explorer
