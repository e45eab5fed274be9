// The command-line parser fed whole argument vectors: the input split at NUL
// bytes. Every outcome must be parsed, help (status 0, the listing alone) or
// an error (status 2, one of the parser's messages, a line break and the
// listing), and the flags must stop where the syntax says.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/commandLine.h"
#include "fuzzCheck.h"

namespace {

using tarnwick::common::ParseKind;
using tarnwick::common::ParseOutcome;

// The same name goes to the parser and to the listing, so the listing the parser embeds can be
// compared byte for byte.
constexpr std::string_view kProgram = "tarnwick";

// substr clamps to the text's length, so a prefix longer than the text simply compares unequal.
bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The flags that take a value; only these may be named in a "flag needs an argument" error.
bool isValueFlag(std::string_view name) {
  for (std::string_view flag : {"ea-reference-dir", "mode", "operation", "path",
                                "php-error-reporting", "php-max-execution-time",
                                "preserve-environment", "user", "work-dir"}) {
    if (name == flag) return true;
  }
  return false;
}

// The two value flags read as integers; only these may appear in an "invalid value" error.
bool isIntegerFlag(std::string_view name) {
  return name == "mode" || name == "php-max-execution-time";
}

bool isAnyOf(std::string_view text, const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (text == argument) return true;
  }
  return false;
}

void checkErrorMessage(std::string_view message, const std::vector<std::string>& arguments) {
  if (startsWith(message, "bad flag syntax: ")) {
    // 17 is the length of "bad flag syntax: ". The rest must be one of the arguments verbatim and
    // must begin with "-".
    const std::string_view argument = message.substr(17);
    FUZZ_CHECK(isAnyOf(argument, arguments));
    FUZZ_CHECK(startsWith(argument, "-"));
    return;
  }
  if (startsWith(message, "flag provided but not defined: -")) {
    // 32 is the length of the prefix, its dash included. The name must be one the parser does not
    // know: no value flag, nor cagefs, h or help.
    const std::string_view name = message.substr(32);
    FUZZ_CHECK(!name.empty());
    FUZZ_CHECK(!isValueFlag(name) && name != "cagefs" && name != "h" && name != "help");
    return;
  }
  if (startsWith(message, "flag needs an argument: -")) {
    // Only the last argument can lack its value.
    const std::string_view name = message.substr(25);
    FUZZ_CHECK(isValueFlag(name));
    // The missing value lies past the end of the vector, so the last argument must be the flag
    // itself, written with one or two dashes.
    const std::string& last = arguments.back();
    FUZZ_CHECK(last == "-" + std::string(name) || last == "--" + std::string(name));
    return;
  }
  if (startsWith(message, "invalid value \"")) {
    // The quoted value escapes its own double quotes, so the last " for flag -"
    // is the parser's.
    const size_t at = message.rfind("\" for flag -");
    FUZZ_CHECK(at != std::string_view::npos);
    // 12 skips `" for flag -`, leaving, for example, "mode: parse error". The name before the
    // colon must be an integer flag, and the rest must be one of the two reasons.
    const std::string_view tail = message.substr(at + 12);
    const size_t colon = tail.find(':');
    FUZZ_CHECK(colon != std::string_view::npos);
    FUZZ_CHECK(isIntegerFlag(tail.substr(0, colon)));
    const std::string_view reason = tail.substr(colon);
    FUZZ_CHECK(reason == ": parse error" || reason == ": value out of range");
    return;
  }
  if (startsWith(message, "invalid boolean value \"")) {
    // cagefs is the only flag this check accepts with a boolean error.
    FUZZ_CHECK(message.ends_with("\" for -cagefs: parse error"));
    return;
  }
  // A string literal is a non-null pointer, so the negation is false; the check always fails and
  // prints the text.
  FUZZ_CHECK(!"an error message of an unknown form");
}

// Where the flags ended: at the end, at a non-flag left in place, or just
// after a "--".
void checkConsumed(const ParseOutcome& outcome, const std::vector<std::string>& arguments) {
  FUZZ_CHECK(outcome.Consumed <= arguments.size());
  if (outcome.Consumed == arguments.size()) return;
  const std::string_view stop = arguments[outcome.Consumed];
  // A stop counts as a non-flag when it is shorter than two bytes ("" or "-") or does not begin
  // with "-".
  const bool nonFlag = stop.size() < 2 || stop[0] != '-';
  // Otherwise the flags must have ended on a "--", which is consumed; the argument after it stays
  // in place even if it begins with a dash.
  const bool afterDashes = outcome.Consumed > 0 && arguments[outcome.Consumed - 1] == "--";
  FUZZ_CHECK(nonFlag || afterDashes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> arguments;
  // An empty input gives no arguments. A nonempty one gives one more argument than it has NUL
  // bytes; for example, "a\0\0b" gives "a", "" and "b".
  if (size > 0) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (true) {
      const size_t end = input.find('\0', start);
      // When end is npos, end - start exceeds what is left, and substr clamps it to the rest of
      // the input.
      arguments.emplace_back(input.substr(start, end - start));
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
  }
  // The pointers point into the strings of arguments, which is not changed afterwards.
  std::vector<const char*> pointers;
  pointers.reserve(arguments.size());
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());

  const ParseOutcome outcome = tarnwick::common::ParseCommandLine(pointers, kProgram);
  const std::string listing = tarnwick::common::UsageListing(kProgram);
  switch (outcome.Kind) {
    case ParseKind::Parsed:
      FUZZ_CHECK(outcome.Status == 0);
      FUZZ_CHECK(outcome.Diagnostics.empty());
      checkConsumed(outcome, arguments);
      break;
    case ParseKind::Help:
      FUZZ_CHECK(outcome.Status == 0);
      FUZZ_CHECK(outcome.Diagnostics == listing);
      break;
    case ParseKind::Error: {
      FUZZ_CHECK(outcome.Status == 2);
      const std::string_view diagnostics = outcome.Diagnostics;
      // At least one byte of message plus the line break that separates it from the listing.
      FUZZ_CHECK(diagnostics.size() > listing.size() + 1);
      FUZZ_CHECK(diagnostics.ends_with("\n" + listing));
      // The message is everything before the "\n" that precedes the listing.
      checkErrorMessage(diagnostics.substr(0, diagnostics.size() - listing.size() - 1), arguments);
      break;
    }
    default:
      FUZZ_CHECK(!"an outcome that is neither parsed, help nor error");
  }
  return 0;
}
