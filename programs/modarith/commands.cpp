#include "commands.hpp"

#include "answer_checks.hpp"

namespace explorer {

// Each defined in the command's own file.
void add_factor_command(CLI::App& app, Session& session);
void add_order_command(CLI::App& app, Session& session);
void add_structure_command(CLI::App& app, Session& session);
void add_orders_command(CLI::App& app, Session& session);
void add_primroot_command(CLI::App& app, Session& session);
void add_dlog_command(CLI::App& app, Session& session);
void add_jacobi_command(CLI::App& app, Session& session);
void add_scan_command(CLI::App& app, Session& session);
void add_stats_command(CLI::App& app, Session& session);
void add_combine_command(CLI::App& app, Session& session);
void add_inverse_command(CLI::App& app, Session& session);
void add_crt_command(CLI::App& app, Session& session);
void add_sqrt_command(CLI::App& app, Session& session);
void add_root_command(CLI::App& app, Session& session);
void add_isprime_command(CLI::App& app, Session& session);

namespace {

// orders walks every unit, and dlog's rho takes about √q steps for a prime q of the order: their
// numbers stay small enough for many fuzzing runs a second. scan and stats sieve whole ranges
// and are not fuzzed.
const CommandRow rows[] = {
    {"factor", add_factor_command, check_factor_answer},
    {"order", add_order_command, check_order_answer},
    {"structure", add_structure_command, check_structure_answer},
    {"orders", add_orders_command, check_orders_answer, 5000, "--cycles"},
    {"primroot", add_primroot_command, check_primroot_answer},
    {"dlog", add_dlog_command, check_dlog_answer, u64{1} << 40},
    {"jacobi", add_jacobi_command, check_jacobi_answer},
    {"scan", add_scan_command},
    {"stats", add_stats_command},
    {"combine", add_combine_command},
    {"inverse", add_inverse_command, check_inverse_answer},
    {"crt", add_crt_command, check_crt_answer},
    {"sqrt", add_sqrt_command, check_sqrt_answer},
    {"root", add_root_command, check_root_answer},
    {"isprime", add_isprime_command, check_isprime_answer},
};

}  // namespace

std::span<const CommandRow> commands() {
  return rows;
}

void add_commands(CLI::App& app, Session& session) {
  for (const CommandRow& row : rows) row.add(app, session);
}

void add_commands_for(CLI::App& app, Session& session, int argc, const char* const* argv) {
  const CommandRow* named = nullptr;
  for (const CommandRow& row : rows)
    if (argc > 1 && row.name == argv[1]) named = &row;
  for (int i = 2; named != nullptr && i < argc; ++i) {
    const std::string_view word = argv[i];
    for (const CommandRow& row : rows)
      if (row.name == word) named = nullptr;
    // -h, --help, --version, and short flags run together (-qh): on the safe side, any option
    // with an h or a v in it.
    if (word.starts_with('-') && word.find_first_of("hv") != std::string_view::npos)
      named = nullptr;
  }
  if (named == nullptr)
    add_commands(app, session);
  else
    named->add(app, session);
}

}  // namespace explorer
