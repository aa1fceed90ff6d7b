/*
 * Joins build macros into one line; an empty commit drops the whole parenthesis, closing bracket
 * included.
 */
#include "version.hpp"

#include "build_commit.hpp"

namespace explorer {

std::string version_line() {
  std::string line = "modarith " MODARITH_VERSION;
  const std::string commit = MODARITH_COMMIT;
  if (!commit.empty()) line += " (commit " + commit + (MODARITH_MODIFIED ? ", modifié)" : ")");
  return line;
}

}  // namespace explorer
