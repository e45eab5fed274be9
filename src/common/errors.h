#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace tarnwick::common {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 42;

// A failure on its way to the place where its error line is written: the
// message, and the errno behind it where there is one.
class Error {
 public:
  explicit Error(std::string message, int errnum = 0)
      : message_(std::move(message)), errnum_(errnum) {}

  const std::string& Message() const { return message_; }
  int Errno() const { return errnum_; }

 private:
  std::string message_;
  int errnum_;
};

// Empty on success.
using MaybeError = std::optional<Error>;

// A value or the error that prevented it.
template <typename T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT(google-explicit-constructor)
  Result(Error error) : error_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

  bool Ok() const { return !error_.has_value(); }
  const T& Value() const { return value_; }
  T& Value() { return value_; }
  const Error& GetError() const { return *error_; }

 private:
  T value_{};
  std::optional<Error> error_;
};

// The system's description of an errno in lower case, as in
// "no such file or directory".
std::string ErrnoText(int errnum);

// A system description as the middle of a message: its first letter lowered
// unless it begins an abbreviation ("remote I/O error", "CPU time limit
// exceeded").
std::string LowerFirstLetter(std::string text);

// "CALL PATH: description", the text of every failed call on a path.
Error SystemError(std::string_view call, std::string_view path, int errnum);

// The description alone, for calls that have no path.
Error SystemError(int errnum);

// The single test for "not found": ENOENT and nothing else.
bool IsNotFound(const Error& error);

// Puts "[error]CODE: MESSAGE[/error]\n" into out, each byte 0x00-0x1F and
// 0x7F of MESSAGE written as \xHH, and so the "[" of each "[error]" and
// "[/error]" in MESSAGE (\x5b), so that a name from an account's tree can
// neither end the line nor forge another error in it. Returns the line's
// size; when that exceeds out's, nothing is written.
size_t FormatErrorLine(std::string_view code, std::string_view message, std::span<char> out);

// Writes that line in one piece and returns; a failed write is ignored.
void WriteError(std::string_view code, std::string_view message);
// The same with the error's message.
void WriteError(std::string_view code, const Error& error);

// For the Assert checks: writes the line and ends the process with 42.
[[noreturn]] void ExitWithError(std::string_view code, std::string_view message);

// Writes text to standard error as it stands (the plain lines of the LVE and
// CageFS entry, the parser's messages).
void WritePlain(std::string_view text);

std::string GetErrorMessageParameterRequired(std::string_view parameter,
                                             std::string_view operation);

}  // namespace tarnwick::common
