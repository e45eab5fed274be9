#include "common/errors.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/descriptions.h"

namespace tarnwick::common {

std::string ErrnoText(int errnum) {
  const char* description = ErrnoDescription(errnum);
  if (description == nullptr) return "errno " + std::to_string(errnum);
  return LowerFirstLetter(description);
}

std::string LowerFirstLetter(std::string text) {
  // The sentence's first letter only, and only when a word goes on after
  // it: "remote I/O error" keeps its abbreviation, and so do texts that
  // start with one ("RFS ...", "I/O possible").
  if (text.size() >= 2 && text[0] >= 'A' && text[0] <= 'Z' && text[1] >= 'a' && text[1] <= 'z') {
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  }
  return text;
}

Error SystemError(std::string_view call, std::string_view path, int errnum) {
  std::string message;
  message.reserve(call.size() + path.size() + 40);
  message.append(call).append(" ").append(path).append(": ").append(ErrnoText(errnum));
  return Error(std::move(message), errnum);
}

Error SystemError(int errnum) { return Error(ErrnoText(errnum), errnum); }

bool IsNotFound(const Error& error) { return error.Errno() == ENOENT; }

void WritePlain(std::string_view text) {
  const char* data = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t written = write(STDERR_FILENO, data, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    data += written;
    left -= static_cast<size_t>(written);
  }
}

size_t FormatErrorLine(std::string_view code, std::string_view message, std::span<char> out) {
  constexpr std::string_view kOpen = "[error]", kSeparator = ": ", kClose = "[/error]\n";
  // Each such byte becomes \xHH: a control byte, so that the line cannot
  // end early, and the "[" of a delimiter inside the message, so that a
  // reader splitting on the delimiters finds one of each, at the ends.
  auto isEscaped = [message](size_t at) {
    const auto byte = static_cast<unsigned char>(message[at]);
    if (byte < 0x20 || byte == 0x7f) return true;
    if (byte != '[') return false;
    const std::string_view rest = message.substr(at);
    return rest.starts_with("[error]") || rest.starts_with("[/error]");
  };
  size_t size = kOpen.size() + code.size() + kSeparator.size() + message.size() + kClose.size();
  for (size_t at = 0; at < message.size(); ++at) size += isEscaped(at) ? 3 : 0;
  if (size > out.size()) return size;

  char* cursor = out.data();
  auto put = [&cursor](std::string_view text) {
    cursor = std::copy(text.begin(), text.end(), cursor);
  };
  put(kOpen);
  put(code);
  put(kSeparator);
  for (size_t at = 0; at < message.size(); ++at) {
    if (!isEscaped(at)) {
      *cursor++ = message[at];
      continue;
    }
    constexpr std::string_view kHex = "0123456789abcdef";
    const auto value = static_cast<unsigned char>(message[at]);
    *cursor++ = '\\';
    *cursor++ = 'x';
    *cursor++ = kHex[value >> 4];
    *cursor++ = kHex[value & 0xf];
  }
  put(kClose);
  return size;
}

void WriteError(std::string_view code, std::string_view message) {
  // Most lines fit on the stack; a longer one still goes out in one write.
  std::array<char, 4096> buffer;
  const size_t size = FormatErrorLine(code, message, buffer);
  if (size <= buffer.size()) {
    WritePlain({buffer.data(), size});
    return;
  }
  std::string line(size, '\0');
  FormatErrorLine(code, message, line);
  WritePlain(line);
}

void WriteError(std::string_view code, const Error& error) {
  WriteError(code, error.Message());
}

void ExitWithError(std::string_view code, std::string_view message) {
  WriteError(code, message);
  std::exit(kExitFailure);
}

std::string GetErrorMessageParameterRequired(std::string_view parameter,
                                             std::string_view operation) {
  std::string message;
  message.append("-").append(parameter).append(" parameter is required for the operation \"");
  message.append(operation).append("\"");
  return message;
}

}  // namespace tarnwick::common
