#include "common/quote.h"

#include <cstdint>

#include "common/printable.h"

namespace tarnwick::common {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// One decoded code point and the number of bytes it took; width 0 marks a
// byte that does not begin a well-formed sequence.
struct Decoded {
  char32_t CodePoint;
  size_t Width;
};

bool isContinuation(uint8_t byte, uint8_t low = 0x80, uint8_t high = 0xbf) {
  return byte >= low && byte <= high;
}

// Well-formed UTF-8 only: no overlong forms, no surrogates, nothing above
// U+10FFFF. The second byte's allowed range depends on the lead byte.
Decoded decodeUtf8(std::string_view text) {
  const auto byteAt = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byteAt(0);
  if (lead < 0x80) return {lead, 1};

  size_t width = 0;
  char32_t codePoint = 0;
  uint8_t low = 0x80;
  uint8_t high = 0xbf;
  if (lead >= 0xc2 && lead <= 0xdf) {
    width = 2;
    codePoint = lead & 0x1f;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    width = 3;
    codePoint = lead & 0x0f;
    if (lead == 0xe0) low = 0xa0;   // overlong
    if (lead == 0xed) high = 0x9f;  // surrogates
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    width = 4;
    codePoint = lead & 0x07;
    if (lead == 0xf0) low = 0x90;   // overlong
    if (lead == 0xf4) high = 0x8f;  // above U+10FFFF
  } else {
    return {0, 0};
  }
  if (text.size() < width || !isContinuation(byteAt(1), low, high)) return {0, 0};
  for (size_t i = 1; i < width; ++i) {
    if (!isContinuation(byteAt(i))) return {0, 0};
    codePoint = (codePoint << 6) | (byteAt(i) & 0x3f);
  }
  return {codePoint, width};
}

void appendHex(std::string& out, char32_t value, int digits) {
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
    out.push_back(kHexDigits[(value >> shift) & 0xf]);
  }
}

char shortEscape(char32_t codePoint) {
  switch (codePoint) {
    case '\a': return 'a';
    case '\b': return 'b';
    case '\f': return 'f';
    case '\n': return 'n';
    case '\r': return 'r';
    case '\t': return 't';
    case '\v': return 'v';
    default: return 0;
  }
}

void appendEscaped(std::string& out, char32_t codePoint, std::string_view bytes) {
  if (codePoint == '"' || codePoint == '\\') {
    out.push_back('\\');
    out.push_back(static_cast<char>(codePoint));
  } else if (IsPrintable(codePoint)) {
    out.append(bytes);
  } else if (char letter = shortEscape(codePoint); letter != 0) {
    out.push_back('\\');
    out.push_back(letter);
  } else if (codePoint < 0x20 || codePoint == 0x7f) {
    out.append("\\x");
    appendHex(out, codePoint, 2);
  } else if (codePoint < 0x10000) {
    out.append("\\u");
    appendHex(out, codePoint, 4);
  } else {
    out.append("\\U");
    appendHex(out, codePoint, 8);
  }
}

}  // namespace

std::string Quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  while (!text.empty()) {
    const Decoded decoded = decodeUtf8(text);
    if (decoded.Width == 0) {
      // Only the offending byte is escaped; decoding resumes at the next one.
      out.append("\\x");
      appendHex(out, static_cast<uint8_t>(text.front()), 2);
      text.remove_prefix(1);
      continue;
    }
    appendEscaped(out, decoded.CodePoint, text.substr(0, decoded.Width));
    text.remove_prefix(decoded.Width);
  }
  out.push_back('"');
  return out;
}

}  // namespace tarnwick::common
