/*
 * Parses single-dash or double-dash flags into a Parameters record using one static table, which
 * also drives the usage listing. Each table entry reaches the Parameters member it fills through a
 * pointer-to-member chosen by its kind. ParseCommandLine walks the arguments, splits off an
 * attached "=value", looks up the name, pulls the next argument for non-boolean flags and passes
 * the result to setFlag. The first problem yields an Error outcome holding the message and the
 * listing; an unmatched -h or -help yields Help. Nothing is printed or exited here.
 */
#include "common/commandLine.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "common/integerLiteral.h"
#include "common/quote.h"

namespace tarnwick::common {
namespace {

enum class FlagKind { Boolean, Integer, Text };

// Only the member pointer that matches Kind is set; the other two stay null.
struct Flag {
  std::string_view Name;
  FlagKind Kind;
  std::string_view Usage;
  bool Parameters::*Boolean = nullptr;
  int64_t Parameters::*Integer = nullptr;
  std::string Parameters::*Text = nullptr;
};

constexpr Flag booleanFlag(std::string_view name, bool Parameters::*field, std::string_view usage) {
  return {.Name = name, .Kind = FlagKind::Boolean, .Usage = usage, .Boolean = field};
}

constexpr Flag integerFlag(std::string_view name, int64_t Parameters::*field,
                           std::string_view usage) {
  return {.Name = name, .Kind = FlagKind::Integer, .Usage = usage, .Integer = field};
}

constexpr Flag textFlag(std::string_view name, std::string Parameters::*field,
                        std::string_view usage) {
  return {.Name = name, .Kind = FlagKind::Text, .Usage = usage, .Text = field};
}

// Kept in byte order of the names, which is the order of the usage listing.
constexpr Flag kFlags[] = {
    booleanFlag("cagefs", &Parameters::IsCageFs, "Enter into CageFs"),
    textFlag("ea-reference-dir", &Parameters::EaReferenceDir,
             "Docroot passed to /usr/local/bin/php as --ea-reference-dir for PHP version "
             "resolution"),
    integerFlag("mode", &Parameters::Mode, "File or directory mode in format 0755"),
    textFlag("operation", &Parameters::Operation,
             "One of: chmod, create-directory, create-file, file-mode, file-size, is-exist, "
             "list, read-file, remove, run-wp-cli, touch"),
    textFlag("path", &Parameters::Path, "Path to file or directory"),
    textFlag("php-error-reporting", &Parameters::PhpErrorReporting, "PHP error_reporting value"),
    integerFlag("php-max-execution-time", &Parameters::PhpMaxExecutionTime,
                "PHP max_execution_time value"),
    textFlag("preserve-environment", &Parameters::PreservedEnvironmentVariables,
             "Specified ENV variables will be preserved for child processes. Provide comma "
             "separated ENV names. The PATH is always preserved"),
    textFlag("user", &Parameters::RunAsUser, "User login"),
    textFlag("work-dir", &Parameters::WorkingDirectory, "Working directory"),
};

// The build breaks if an entry is added out of order, which would put the listing out of byte
// order; findFlag scans linearly and does not depend on the order.
static_assert(std::is_sorted(std::begin(kFlags), std::end(kFlags),
                             [](const Flag& a, const Flag& b) { return a.Name < b.Name; }));

// The match is exact and case-sensitive, so -User is unknown; h and help are not in the table and
// get null.
const Flag* findFlag(std::string_view name) {
  const auto* flag = std::find_if(std::begin(kFlags), std::end(kFlags),
                                  [name](const Flag& candidate) { return candidate.Name == name; });
  return flag == std::end(kFlags) ? nullptr : flag;
}

// Exactly six spellings each way are accepted, so "yes", "on" and the empty string are rejected.
std::optional<bool> parseBoolean(std::string_view text) {
  for (std::string_view yes : {"1", "t", "T", "TRUE", "true", "True"}) {
    if (text == yes) return true;
  }
  for (std::string_view no : {"0", "f", "F", "FALSE", "false", "False"}) {
    if (text == no) return false;
  }
  return std::nullopt;
}

std::string concat(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (std::string_view piece : pieces) text.append(piece);
  return text;
}

// Stores the value of one flag. A flag other than the boolean has already
// been given the next argument when none was attached.
MaybeError setFlag(const Flag& flag, std::string_view name, std::optional<std::string_view> value,
                   Parameters& values) {
  switch (flag.Kind) {
    case FlagKind::Boolean: {
      // A bare boolean flag means true, while an attached value must be one of the accepted
      // spellings; for example, -cagefs=false stores false.
      const std::optional<bool> parsed = value ? parseBoolean(*value) : true;
      if (!parsed) {
        return Error(concat({"invalid boolean value ", Quote(*value), " for -", name, ": parse error"}));
      }
      values.*flag.Boolean = *parsed;
      return std::nullopt;
    }
    case FlagKind::Integer: {
      // Reached only when the flag was the last argument and had no attached value.
      if (!value) return Error(concat({"flag needs an argument: -", name}));
      // The tests show 0x10 read as 16 and 0755 as 493, and the parser's own message, parse error
      // or value out of range, is appended to the flag's.
      const Result<int64_t> parsed = ParseIntegerLiteral(*value);
      if (!parsed.Ok()) {
        return Error(concat({"invalid value ", Quote(*value), " for flag -", name, ": ",
                             parsed.GetError().Message()}));
      }
      values.*flag.Integer = parsed.Value();
      return std::nullopt;
    }
    case FlagKind::Text:
      if (!value) return Error(concat({"flag needs an argument: -", name}));
      // An attached empty value, as in "-path=", is stored as empty and overwrites any earlier
      // value.
      values.*flag.Text = std::string(*value);
      return std::nullopt;
  }
  return std::nullopt;
}

ParseOutcome failure(std::string_view message, std::string_view programName) {
  ParseOutcome outcome;
  outcome.Kind = ParseKind::Error;
  // The listing follows the message on the next line; status 2 is the usage status.
  outcome.Diagnostics = concat({message, "\n", UsageListing(programName)});
  outcome.Status = kExitUsage;
  return outcome;
}

ParseOutcome help(std::string_view programName) {
  ParseOutcome outcome;
  outcome.Kind = ParseKind::Help;
  outcome.Diagnostics = UsageListing(programName);
  outcome.Status = 0;
  return outcome;
}

// A default is shown only when the default-constructed Parameters holds true, a nonzero number or
// a non-empty text in that field.
std::string defaultSuffix(const Flag& flag, const Parameters& defaults) {
  switch (flag.Kind) {
    case FlagKind::Boolean:
      return defaults.*flag.Boolean ? " (default true)" : "";
    case FlagKind::Integer: {
      const int64_t value = defaults.*flag.Integer;
      return value == 0 ? "" : concat({" (default ", std::to_string(value), ")"});
    }
    case FlagKind::Text: {
      const std::string& value = defaults.*flag.Text;
      return value.empty() ? "" : concat({" (default ", Quote(value), ")"});
    }
  }
  return "";
}

std::string_view typeWord(FlagKind kind) {
  switch (kind) {
    case FlagKind::Boolean: return "";
    case FlagKind::Integer: return " int";
    case FlagKind::Text: return " string";
  }
  return "";
}

}  // namespace

std::string UsageListing(std::string_view programName) {
  const Parameters defaults;
  std::string listing = concat({"Usage of ", programName, ":\n"});
  listing.reserve(1024);
  for (const Flag& flag : kFlags) {
    listing.append("  -").append(flag.Name).append(typeWord(flag.Kind));
    // Each entry is "  -name" plus the type word on one line, then four spaces, a tab, the usage
    // text and any default on the next.
    listing.append("\n    \t").append(flag.Usage).append(defaultSuffix(flag, defaults));
    listing.push_back('\n');
  }
  return listing;
}

ParseOutcome ParseCommandLine(std::span<const char* const> arguments, std::string_view programName) {
  ParseOutcome outcome;
  size_t next = 0;
  while (next < arguments.size()) {
    const std::string_view argument = arguments[next];
    // A lone "-" or a non-flag ends the flags and stays; "--" ends them and goes.
    if (argument.size() < 2 || argument[0] != '-') break;
    // Only one or two leading dashes are stripped, so a third dash becomes the name's first
    // character and is rejected below.
    const size_t dashes = argument[1] == '-' ? 2 : 1;
    if (argument == "--") {
      ++next;
      break;
    }
    std::string_view name = argument.substr(dashes);
    // For example, "---x" gives a name starting with '-', while "-=x" and "--=x" give names
    // starting with '='; all three are bad flag syntax.
    if (name.empty() || name[0] == '-' || name[0] == '=') {
      return failure(concat({"bad flag syntax: ", argument}), programName);
    }
    ++next;

    std::optional<std::string_view> value;
    // The search starts at index 1 because the first character is already known not to be '='.
    // Only the first '=' splits, so -path=a=b stores a=b.
    if (const size_t equals = name.find('=', 1); equals != std::string_view::npos) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
    }
    const Flag* flag = findFlag(name);
    if (flag == nullptr) {
      // Help is checked only after the table misses, so -h=false still asks for help, while an
      // earlier unknown flag fails first.
      if (name == "h" || name == "help") return help(programName);
      return failure(concat({"flag provided but not defined: -", name}), programName);
    }
    // Only the boolean flag never takes the next argument, whatever it is.
    if (flag->Kind != FlagKind::Boolean && !value && next < arguments.size()) {
      // The next argument is taken whatever it looks like, so -operation -- stores "--" as the
      // value instead of ending the flags.
      value = arguments[next++];
    }
    if (MaybeError error = setFlag(*flag, name, value, outcome.Values)) {
      return failure(error->Message(), programName);
    }
  }
  // Consumed is the index of the first unused argument; for example, it is 2 for -operation list
  // extra, which leaves extra and everything after it to the caller.
  outcome.Consumed = next;
  return outcome;
}

}  // namespace tarnwick::common
