#include "explorer.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "batch.hpp"
#include "explained.hpp"
#include "interrupt.hpp"
#include "json.hpp"
#include "text.hpp"
#include "version.hpp"

namespace explorer {
namespace {

// COLUMNS when it holds a width, else the terminal's when standard output is one, else 80.
std::size_t terminal_width() {
  if (const char* columns = std::getenv("COLUMNS")) {
    std::size_t value = 0;
    const char* end = columns + std::strlen(columns);
    if (auto [at, ec] = std::from_chars(columns, end, value);
        ec == std::errc() && at == end && value > 0)
      return value;
  }
  winsize size{};
  if (isatty(STDOUT_FILENO) == 1 && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
    return size.ws_col;
  return 80;
}

std::string option_names(const CLI::Option* opt) {
  std::string names = opt->get_name(false, true);
  for (std::size_t at = names.find(','); at != std::string::npos; at = names.find(',', at + 2))
    names.replace(at, 1, ", ");
  if (opt->get_type_size() > 0) {
    std::string type = opt->get_type_name();
    if (type == "INT" || type == "UINT" || type == "NUMBER")
      type = "ENTIER";
    else if (type == "TEXT")
      type = "TEXTE";
    names += " " + type;
  }
  return names;
}

// Two aligned columns under a heading, the right one wrapped at word boundaries to fit 80
// columns.
void table(std::string& text, std::string_view heading,
           const std::vector<std::pair<std::string, std::string>>& rows) {
  if (rows.empty()) return;
  constexpr std::size_t line_width = 80;
  std::size_t width = 0;
  for (const auto& row : rows) width = std::max(width, columns(row.first));
  const std::size_t indent = width + 4;
  const std::size_t room = line_width > indent + 20 ? line_width - indent : 20;
  text += heading;
  text += '\n';
  for (const auto& [left, right] : rows) {
    text += "  " + left;
    text.append(width - columns(left) + 2, ' ');
    for (char c : wrap_text(right, room)) {
      text += c;
      if (c == '\n') text.append(indent, ' ');
    }
    text += '\n';
  }
}

// The help, in French, laid out by code points so that accents do not shift the columns.
class Help : public CLI::FormatterBase {
 public:
  std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const override {
    std::string text;
    std::vector<std::pair<std::string, std::string>> positionals, options, commands;
    std::string usage_arguments;
    for (const CLI::Option* opt : app->get_options()) {
      if (opt->get_positional()) {
        positionals.emplace_back(opt->get_name(), opt->get_description());
        usage_arguments += " " + opt->get_name();
      } else {
        options.emplace_back(option_names(opt), opt->get_description());
      }
    }
    for (const CLI::App* sub : app->get_subcommands([](const CLI::App*) { return true; }))
      commands.emplace_back(sub->get_name(), sub->get_description());

    const CLI::App* root = app;
    while (root->get_parent() != nullptr) root = root->get_parent();
    if (app == root) {
      text += wrap_text(app->get_description()) + "\n\n";
      text += "Usage : " + app->get_name() + " <commande> [options] <nombres>\n\n";
      table(text, "Commandes :", commands);
      text += '\n';
      table(text, "Options :", options);
    } else {
      text += "Usage : " + root->get_name() + " " + app->get_name() + " [options]" +
              usage_arguments + "\n\n";
      text += wrap_text(app->get_description()) + "\n\n";
      table(text, "Arguments :", positionals);
      table(text, "Options :", options);
    }
    if (!app->get_footer().empty()) text += "\n" + wrap_text(app->get_footer()) + "\n";
    return text;
  }
};

// ' ', '\t' or '\r'; most bytes (digits) are past ' ' and take one comparison.
inline bool blank(char c) {
  return c <= ' ' && (c == ' ' || c == '\t' || c == '\r');
}

// Blank-separated words of a line, at most most of them kept; returns how many there are. The
// strings of words are reused, so that a batch of long numbers allocates nothing per line.
std::size_t split(const std::string& line, Numbers& words,
                  std::size_t most = std::numeric_limits<std::size_t>::max()) {
  std::size_t count = 0;
  const char* at = line.data();
  const char* const end = at + line.size();
  while (at != end) {
    while (at != end && blank(*at)) ++at;
    const char* start = at;
    // Eight bytes at a time while none is ' ' or below (the whole of most numbers): a byte
    // below 0x21 sets its high bit in x − 0x21…21 while its own is clear.
    for (u64 x; end - at >= 8; at += 8) {
      std::memcpy(&x, at, 8);
      if (((x - 0x2121212121212121) & ~x & 0x8080808080808080) != 0) break;
    }
    while (at != end && !blank(*at)) ++at;
    if (at == start) continue;
    if (++count > most) continue;
    if (count > words.size()) words.emplace_back();
    words[count - 1].assign(start, at);
  }
  if (const std::size_t kept = std::min(count, most); words.size() != kept) words.resize(kept);
  return count;
}

// "« order » attend 2 nombres (A N)"
std::string arity_text(std::string_view command, const std::vector<std::string>& names) {
  std::string listed;
  for (const std::string& name : names) listed += (listed.empty() ? "" : " ") + name;
  return "« " + std::string(command) + " » attend " +
         (names.size() == 1 ? std::string("un nombre")
                            : std::to_string(names.size()) + " nombres") +
         (names.empty() ? "" : " (" + listed + ")");
}

std::string arity_text(const CommandDefinition& definition) {
  std::vector<std::string> names;
  for (const Argument& a : definition.arguments) names.push_back(a.name);
  return arity_text(definition.name, names);
}

// The words after "not expected: " in CLI11's message, one per extra argument, in the order
// of the command line (the message lists them last first).
std::vector<std::string> extras(const std::string& message) {
  std::vector<std::string> words;
  const std::size_t at = message.find(": ");
  if (at != std::string::npos) split(message.substr(at + 2), words);
  std::reverse(words.begin(), words.end());
  return words;
}

// The first word of CLI11's message that names an option.
std::string option_in(const std::string& message) {
  std::size_t at = message.find('-');
  while (at != std::string::npos && at > 0 && message[at - 1] != ' ')
    at = message.find('-', at + 1);
  if (at == std::string::npos) return "?";
  std::size_t end = message.find_first_of(" :,", at);
  return message.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The option named in CLI11's message after the word that links two options, "?" without it.
std::string option_after(const std::string& message, std::string_view link) {
  const std::size_t at = message.find(link);
  return at == std::string::npos ? "?" : option_in(message.substr(at + link.size() - 1));
}

std::string command_list(const CLI::App& app) {
  std::string names;
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
    names += (names.empty() ? "" : ", ") + sub->get_name();
  return names;
}

// CLI11's parse errors, in the program's words.
std::string translate(const CLI::App& app, const CLI::ParseError& e) {
  const std::string what = e.what();
  const std::vector<CLI::App*> chosen = app.get_subcommands();
  const std::string help_hint = "voir « " + app.get_name() +
                                (chosen.empty() ? "" : " " + chosen[0]->get_name()) + " --help »";
  if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr) {
    std::vector<std::string> words = extras(what);
    std::string first = words.empty() ? "?" : words[0];
    if (!first.empty() && first[0] == '-' && first.size() > 1 &&
        !(first[1] >= '0' && first[1] <= '9')) {
      // A negative expression in parentheses reads as an option; after "--" it does not.
      if (first[1] == '(' && !chosen.empty())
        return "« " + safe_text(first) + " » se lit comme une option ; placez « -- » avant les " +
               "nombres : « " + app.get_name() + " " + chosen[0]->get_name() + " -- " +
               safe_text(first) + " … »";
      // The command's own option, written before the command: the program's level has none.
      if (!chosen.empty() && chosen[0]->get_option_no_throw(first) != nullptr)
        return "« " + safe_text(first) + " » se place après la commande : « " + app.get_name() +
               " " + chosen[0]->get_name() + " " + safe_text(first) + " … »";
      return "option inconnue « " + safe_text(first) + " » ; " + help_hint;
    }
    if (chosen.empty())
      return "commande inconnue « " + safe_text(first) +
             " » ; les commandes sont : " + command_list(app);
    std::vector<std::string> names;
    for (const CLI::Option* opt : chosen[0]->get_options())
      if (opt->get_positional()) names.push_back(opt->get_name());
    return "argument en trop « " + safe_text(first) +
           " » : " + arity_text(chosen[0]->get_name(), names) + " ; " + help_hint;
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) != nullptr) {
    // Too many values is an option given twice: each takes one.
    const std::string name = option_in(what);
    const CLI::Option* option = chosen.empty() ? nullptr : chosen[0]->get_option_no_throw(name);
    if (option != nullptr && option->count() > 1)
      return "l'option « " + name +
             " » est donnée plusieurs fois ; elle ne prend qu'une valeur ; " + help_hint;
    return "l'option « " + name + " » attend une valeur ; " + help_hint;
  }
  if (dynamic_cast<const CLI::ConversionError*>(&e) != nullptr ||
      dynamic_cast<const CLI::ValidationError*>(&e) != nullptr) {
    // Say what the option takes, from its own description.
    const std::string name = option_in(what);
    const CLI::Option* option = chosen.empty() ? nullptr : chosen[0]->get_option_no_throw(name);
    return "valeur invalide pour l'option « " + name + " »" +
           (option == nullptr ? std::string() : " : " + option->get_description()) + " ; " +
           help_hint;
  }
  if (dynamic_cast<const CLI::RequiredError*>(&e) != nullptr)
    return "option obligatoire absente ; " + help_hint;
  // CLI11 writes these as "A excludes B" and "A requires B": only the names are kept.
  if (dynamic_cast<const CLI::ExcludesError*>(&e) != nullptr)
    return "les options « " + option_in(what) + " » et « " + option_after(what, " excludes ") +
           " » s'excluent ; " + help_hint;
  if (dynamic_cast<const CLI::RequiresError*>(&e) != nullptr)
    return "l'option « " + option_in(what) + " » demande aussi « " +
           option_after(what, " requires ") + " » ; " + help_hint;
  return "ligne de commande invalide ; " + help_hint;
}

void error_line(Session& session, std::string_view message) {
  session.err << "modarith: " << message << '\n';
  session.err.flush();
}

// Output goes out in blocks of this size, or sooner after this much time: a fast batch costs
// few writes, and a reader still sees each answer soon after it is computed.
constexpr std::size_t output_block = std::size_t{1} << 16;
constexpr long output_delay_ns = 5'000'000;

// Nanoseconds on a clock read once per query: the coarse one costs a few nanoseconds where
// the precise one costs a few percent of a fast batch, and its few milliseconds of resolution
// are enough here.
long long coarse_now_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
  return static_cast<long long>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

void run_batch(Session& session, const CommandDefinition& definition) {
  session.quiet = true;
  // The program's own standard input is read by read(2), which tells a failed read or a
  // non-blocking pipe from the end of the input; the tests hand over a stream.
  const bool standard_input = &session.in == &std::cin;
  // The answers left are flushed before the guard gives the signals back.
  std::optional<InterruptGuard> signals;
  if (standard_input) signals.emplace(session);
  const std::unique_ptr<ByteSource> source =
      standard_input ? descriptor_source(STDIN_FILENO, InterruptGuard::wake_fd())
                     : stream_source(session.in);
  long long last_flush = coarse_now_ns();
  auto flush = [&] {
    session.out.flush();
    last_flush = coarse_now_ns();
  };
  // Hand the answers over before waiting for more questions, so that a program talking to
  // the explorer through pipes gets each answer.
  LineReader reader(*source, flush);
  std::string line;
  Numbers words;
  long number = 0;
  const std::size_t arity = definition.arguments.size();
  while (session.out.ok()) {
    if (session.out.buffered() >= output_block || coarse_now_ns() - last_flush >= output_delay_ns)
      flush();
    const LineReader::Got got = reader.next(line);
    if (InterruptGuard::interrupted() || got == LineReader::Got::end) break;
    if (got == LineReader::Got::failed) {
      flush();
      error_line(session,
                 "lecture de l'entrée standard impossible : " + read_error_text(reader.error()));
      session.raise(exit_bad_input);
      break;
    }
    ++number;
    try {
      if (got == LineReader::Got::too_long)
        throw InputError("ligne trop longue : plus de " + pretty(longest_line) + " octets");
      const std::size_t count = split(
          line, words, definition.repeated ? std::numeric_limits<std::size_t>::max() : arity + 1);
      if (count == 0) continue;
      if (count != arity && !definition.repeated)
        throw InputError(arity_text(definition) + ", la ligne en a " + std::to_string(count));
      definition.query(session, words);
    } catch (const InputError& e) {
      if (session.json)
        json::write_error(session, e.what(), number);
      else
        session.out << "erreur: ligne " << number << " : " << e.what() << '\n';
      session.raise(exit_bad_input);
    }
  }
  // A stopping signal: the answers so far are flushed (by the guard, or here for a stream),
  // and the program then dies by it.
  if (InterruptGuard::interrupted()) flush();
}

struct Command {
  CommandDefinition definition;
  std::vector<std::string> texts;
  std::vector<std::string> rest;  // the words of a repeated last argument
  std::vector<CLI::Option*> positionals;
};

}  // namespace

struct PlainLine {
  std::string_view command;
  bool quiet = false, json = false;
  Numbers numbers;
  bool taken = false;  // by the command's add_command, which had the arity
};

namespace {

// The plain line of argv (see run()), or nothing.
std::optional<PlainLine> plain_line(int argc, const char* const* argv) {
  if (argc < 2 || argv[1][0] == '\0' || argv[1][0] == '-') return std::nullopt;
  PlainLine line;
  line.command = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string_view word = argv[i];
    bool& flag = word == "--json" ? line.json : line.quiet;
    if (word == "-q" || word == "--quiet" || word == "--json") {
      if (flag) return std::nullopt;
      flag = true;
      continue;
    }
    if (word.empty() || word[0] == '-' ||
        word.find_first_not_of("0123456789+-*^()") != std::string_view::npos)
      return std::nullopt;
    line.numbers.emplace_back(word);
  }
  return line;
}

}  // namespace

CLI::App* add_command(CLI::App& app, Session& session, CommandDefinition definition) {
  PlainLine* plain = session.plain;
  // Another command than the plain line's: its name is enough.
  if (plain != nullptr && plain->command != definition.name)
    return app.add_subcommand(definition.name, definition.description);
  auto command = std::make_shared<Command>();
  command->definition = std::move(definition);
  const CommandDefinition& s = command->definition;
  CLI::App* sub = app.add_subcommand(s.name, s.description);
  if (plain != nullptr) {
    if (s.repeated || plain->numbers.size() != s.arguments.size()) return sub;
    plain->taken = true;
    command->texts = plain->numbers;
    sub->callback([&session, command, quiet = plain->quiet, json = plain->json] {
      session.quiet = quiet;
      session.json = json;
      session.selected = [&session, command] {
        command->definition.query(session, command->texts);
      };
    });
    return sub;
  }
  command->texts.resize(s.arguments.size());
  for (std::size_t i = 0; i < s.arguments.size(); ++i) {
    const Argument& a = s.arguments[i];
    command->positionals.push_back(s.repeated && i + 1 == s.arguments.size()
                                       ? sub->add_option(a.name, command->rest, a.description)
                                       : sub->add_option(a.name, command->texts[i], a.description));
  }
  sub->add_flag("-q,--quiet", session.quiet, "seulement le résultat, sous sa forme courte");
  sub->add_option("--width", session.width,
                  "la largeur des explications en colonnes (0 : aucune coupure) ; par défaut "
                  "COLUMNS, sinon celle du terminal, sinon 80")
      ->transform(number_value("--width", 0, 1 << 20));
  sub->add_flag("--json", session.json,
                "une ligne JSON par requête : la commande, les entrées, la réponse et ses "
                "témoins, chaque entier en chaîne décimale");
  if (s.batch)
    sub->add_flag("--batch", session.batch,
                  "lit une requête par ligne sur l'entrée standard (les nombres de la "
                  "commande, séparés par des blancs ; une ligne vide est sautée) et écrit une "
                  "ligne de résultat par requête, sous la forme courte ; une requête fautive "
                  "donne « erreur: ligne L : … » et le code de sortie 2");
  if (!s.details.empty()) sub->footer(s.details);
  sub->callback([&session, command] {
    session.selected = [&session, command] {
      const CommandDefinition& chosen = command->definition;
      std::size_t given = 0;
      for (CLI::Option* opt : command->positionals) given += opt->count() > 0;
      if (session.batch) {
        if (given > 0)
          throw InputError(
              "avec --batch, les requêtes se lisent sur l'entrée standard : "
              "aucun nombre en argument");
        run_batch(session, chosen);
        return;
      }
      if (chosen.repeated) {
        Numbers words(command->texts.begin(), command->texts.end() - 1);
        words.insert(words.end(), command->rest.begin(), command->rest.end());
        chosen.query(session, words);
        return;
      }
      if (given < chosen.arguments.size()) {
        const Argument& missing = chosen.arguments[given];
        throw InputError("il manque " + missing.name + " : " + arity_text(chosen));
      }
      chosen.query(session, command->texts);
    };
  });
  return sub;
}

namespace {

// "N = « text »", or "N = value" when the text is the value's own digits, then ": " and why.
[[noreturn]] void out_of_range(std::string_view text, std::string_view name,
                               const std::string& value, const std::string& range) {
  std::string head = std::string(name) +
                     (value == text ? " = " + value : " = « " + safe_text(text) + " » = " + value);
  throw InputError(head + " : hors de l'intervalle permis, " + range);
}

ParsedNumber parsed_or_throw(std::string_view parsed_text, std::string_view text,
                             std::string_view name) {
  ParsedNumber parsed = parse_number(parsed_text);
  if (!parsed.ok)
    throw InputError(std::string(name) + " = « " + safe_text(text) + " » : " + parsed.error);
  return parsed;
}

// The text after a leading minus, the minus made a blank so that the parser's positions stay
// those of the text; sets negative. Throws InputError on a + or − outside parentheses after it.
ParsedNumber signed_parse(std::string_view text, std::string_view name, bool& negative) {
  std::size_t start = 0;
  while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
  negative = start < text.size() && text[start] == '-';
  if (!negative) return parsed_or_throw(text, text, name);
  std::string unsigned_text(text);
  unsigned_text[start] = ' ';
  int depth = 0;
  for (char c : text.substr(start + 1)) {
    depth += c == '(' ? 1 : c == ')' ? -1 : 0;
    if (depth == 0 && (c == '+' || c == '-'))
      throw InputError(std::string(name) + " = « " + safe_text(text) +
                       " » : après un signe − en tête, + et − se placent entre parenthèses, "
                       "comme dans -(3+5)");
  }
  return parsed_or_throw(unsigned_text, text, name);
}

}  // namespace

u64 number(std::string_view text, std::string_view name, u64 lo, u64 hi) {
  const ParsedNumber parsed = parsed_or_throw(text, text, name);
  if (parsed.wide || parsed.value < lo || parsed.value > hi)
    out_of_range(text, name, parsed.wide ? message_digits(*parsed.big) : decimal(parsed.value),
                 pretty(lo) + " ≤ " + std::string(name) + " ≤ " + pretty(hi));
  return static_cast<u64>(parsed.value);
}

arithmp::Int big_number(std::string_view text, std::string_view name, const arithmp::Int& lo) {
  const ParsedNumber parsed = parsed_or_throw(text, text, name);
  arithmp::Int value = parsed.integer();
  if (value < lo)
    out_of_range(text, name, message_digits(value),
                 (arithmp::fits_u64(lo) ? pretty(arithmp::to_u64(lo)) : message_digits(lo)) +
                     " ≤ " + std::string(name) + " ≤ 10^" + std::to_string(max_digits) + " − 1");
  return value;
}

u64 modulus(std::string_view text, std::string_view name, u64 hi) {
  return number(text, name, 2, hi);
}

CLI::Validator number_value(std::string name, u64 lo, u64 hi) {
  return CLI::Validator(
      [name = std::move(name), lo, hi](std::string& text) {
        text = std::to_string(number(text, name, lo, hi));
        return std::string();
      },
      "");
}

SignedValue signed_number(std::string_view text, std::string_view name) {
  bool negative = false;
  const ParsedNumber parsed = signed_parse(text, name, negative);
  if (!negative) {
    if (parsed.wide || parsed.value > max_u64)
      out_of_range(text, name, parsed.wide ? message_digits(*parsed.big) : decimal(parsed.value),
                   "0 ≤ " + std::string(name) + " ≤ 2^64 − 1");
    return {false, static_cast<u64>(parsed.value)};
  }
  if (parsed.wide || parsed.value > max_u64)
    throw InputError(std::string(name) + " = « " + safe_text(text) + " » = −" +
                     (parsed.wide ? message_digits(*parsed.big) : decimal(parsed.value)) +
                     " : hors de l'intervalle permis, −(2^64 − 1) ≤ " + std::string(name) +
                     " ≤ 2^64 − 1");
  return {parsed.value != 0, static_cast<u64>(parsed.value)};
}

arithmp::Int big_signed_number(std::string_view text, std::string_view name) {
  bool negative = false;
  arithmp::Int value = signed_parse(text, name, negative).integer();
  if (negative) value = -value;
  return value;
}

std::string pretty(u64 value) {
  if (value >= 1024 && (value & (value - 1)) == 0)
    return "2^" + std::to_string(__builtin_ctzll(value));
  if (value >= 1023 && (value & (value + 1)) == 0)
    return "2^" + std::to_string(64 - __builtin_clzll(value)) + " − 1";
  if (value >= 1000) {
    u64 v = value;
    int k = 0;
    while (v % 10 == 0) v /= 10, ++k;
    if (v == 1) return "10^" + std::to_string(k);
  }
  return std::to_string(value);
}

namespace {

// Whether the command name has positional options.
bool has_positional(const CLI::App& app, std::string_view name) {
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
    if (sub->get_name() == name)
      for (const CLI::Option* opt : sub->get_options())
        if (opt->get_positional()) return true;
  return false;
}

}  // namespace

int run(int argc, const char* const* argv, console::Writer& out, console::Writer& err,
        std::istream& in, const std::function<void(CLI::App&, Session&)>& add_commands,
        bool plain_lines) {
  std::size_t wrap_width = 0;  // none for the help, the errors and the quiet forms
  ExplainedWriter text(out, wrap_width);
  Session session{text.writer(), err, in, false, false, exit_ok, {}};
  session.width = terminal_width();
  std::optional<PlainLine> plain = plain_lines ? plain_line(argc, argv) : std::nullopt;
  std::unique_ptr<CLI::App> built;
  // The plain line's own words are taken by add_command; the parser reads what is left, the
  // command's name, so that the command's own options behave as when they are not given.
  const char* const plain_argv[] = {argv[0], argc > 1 ? argv[1] : ""};
  for (;;) {
    session.plain = plain ? &*plain : nullptr;
    built = std::make_unique<CLI::App>(
        "modarith : le groupe des unités U(N) modulo N, pour tout 2 ≤ N < 2^64, chaque "
        "étape expliquée et chaque résultat vérifié.",
        "modarith");
    built->formatter(std::make_shared<Help>());
    built->set_help_flag("-h,--help", "affiche cette aide");
    built->set_version_flag("--version", version_line(), "affiche la version et le commit");
    built->footer(
        "Les nombres s'écrivent en décimal ou comme expressions exactes avec + - * ^ et des "
        "parenthèses : 2^61-1, 10^9+7, (2^32+1)*3.\n"
        "« modarith <commande> --help » décrit chaque commande.");
    add_commands(*built, session);
    session.plain = nullptr;
    if (!plain || (plain->taken && !has_positional(*built, plain->command))) break;
    // Not a command, another count of numbers, or positionals of its own: the whole parse.
    plain.reset();
  }
  CLI::App& app = *built;
  app.require_subcommand(0, 1);  // one command per run: "factor 12 order 3 100" is refused
  try {
    if (plain)
      app.parse(2, plain_argv);
    else
      app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return exit_ok;
  } catch (const CLI::CallForAllHelp&) {
    out << app.help();
    return exit_ok;
  } catch (const CLI::CallForVersion& e) {
    out << e.what() << '\n';
    return exit_ok;
  } catch (const CLI::ParseError& e) {
    error_line(session, translate(app, e));
    return exit_bad_input;
  } catch (const InputError& e) {  // an option's value, read by number_value()
    error_line(session, e.what());
    return exit_bad_input;
  }
  if (!session.selected) {
    if (argc <= 1) {
      out << app.help();
      return exit_ok;
    }
    error_line(session, "commande manquante ; les commandes sont : " + command_list(app));
    return exit_bad_input;
  }
  if (!session.quiet && !session.batch && !session.json) wrap_width = session.width;
  try {
    session.selected();
  } catch (const InputError& e) {
    error_line(session, e.what());
    session.raise(exit_bad_input);
  } catch (const ResourceError& e) {
    text.drop_unfinished_line();
    error_line(session, e.what());
    session.raise(exit_no_resources);
  } catch (const std::bad_alloc&) {
    text.drop_unfinished_line();
    error_line(session, "mémoire insuffisante pour ce calcul");
    session.raise(exit_no_resources);
  }
  text.finish();
  return session.status;
}

}  // namespace explorer
