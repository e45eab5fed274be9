// %q quoting: the output is in double quotes, carries no raw control
// character (C0, DEL or C1), and a decoder of its escapes gives back the
// input byte for byte.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/quote.h"
#include "fuzzCheck.h"

namespace {

// Reads exactly the given number of hex digits starting at at, and moves at past each digit it
// reads. It returns nullopt if too few bytes remain or any byte is not hex; for example, "4a" with
// two digits gives 74.
std::optional<uint32_t> readHex(std::string_view text, size_t& at, size_t digits) {
  // In decode, at never passes the size of the text, so this subtraction does not wrap.
  if (text.size() - at < digits) return std::nullopt;
  uint32_t value = 0;
  for (size_t i = 0; i < digits; ++i) {
    const char c = text[at++];
    uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<uint32_t>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    // Each digit shifts the value four bits, so eight digits fill the 32 bits exactly.
    value = value << 4 | digit;
  }
  return value;
}

// Encodes in UTF-8 with one to four bytes, chosen by range. For example, U+00E9 gives 0xC3 0xA9.
void appendUtf8(std::string& out, uint32_t codePoint) {
  FUZZ_CHECK(codePoint <= 0x10ffff && (codePoint < 0xd800 || codePoint > 0xdfff));
  if (codePoint < 0x80) {
    out.push_back(static_cast<char>(codePoint));
  } else if (codePoint < 0x800) {
    out.push_back(static_cast<char>(0xc0 | codePoint >> 6));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3f)));
  } else if (codePoint < 0x10000) {
    out.push_back(static_cast<char>(0xe0 | codePoint >> 12));
    out.push_back(static_cast<char>(0x80 | (codePoint >> 6 & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3f)));
  } else {
    out.push_back(static_cast<char>(0xf0 | codePoint >> 18));
    out.push_back(static_cast<char>(0x80 | (codePoint >> 12 & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (codePoint >> 6 & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3f)));
  }
}

// The body between the quotes, escapes resolved; nullopt for an escape
// that does not exist or a raw double quote.
std::optional<std::string> decode(std::string_view body) {
  std::string out;
  size_t at = 0;
  while (at < body.size()) {
    const char c = body[at++];
    // A raw double quote inside the body would have ended the quoted string.
    if (c == '"') return std::nullopt;
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    // A backslash as the last byte has no letter after it to escape.
    if (at == body.size()) return std::nullopt;
    const char letter = body[at++];
    std::optional<uint32_t> value;
    switch (letter) {
      case '"': out.push_back('"'); continue;
      case '\\': out.push_back('\\'); continue;
      case 'a': out.push_back('\a'); continue;
      case 'b': out.push_back('\b'); continue;
      case 'f': out.push_back('\f'); continue;
      case 'n': out.push_back('\n'); continue;
      case 'r': out.push_back('\r'); continue;
      case 't': out.push_back('\t'); continue;
      case 'v': out.push_back('\v'); continue;
      case 'x':
        value = readHex(body, at, 2);
        if (!value) return std::nullopt;
        // \x yields one byte of any value rather than a code point, so it can carry bytes that are
        // not UTF-8.
        out.push_back(static_cast<char>(*value));
        continue;
      case 'u':
      case 'U':
        value = readHex(body, at, letter == 'u' ? 4 : 8);
        if (!value) return std::nullopt;
        appendUtf8(out, *value);
        continue;
      // Any other letter, octal digits included, is an escape the decoder does not accept.
      default:
        return std::nullopt;
    }
  }
  return out;
}

// No byte below 0x20, no DEL, and no C1 control (U+0080-U+009F, encoded as
// 0xC2 0x80-0x9F) stands unescaped.
bool hasRawControl(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7f) return true;
    // Only the two-byte form 0xC2 followed by 0x80 to 0x9F is looked for; a final 0xC2 has no
    // second byte to check.
    if (byte == 0xc2 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9f) return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string quoted = tarnwick::common::Quote(input);
  // Even an empty input must come out as at least the two quotes.
  FUZZ_CHECK(quoted.size() >= 2);
  FUZZ_CHECK(quoted.front() == '"' && quoted.back() == '"');
  FUZZ_CHECK(!hasRawControl(quoted));
  const std::optional<std::string> decoded =
      decode(std::string_view(quoted).substr(1, quoted.size() - 2));
  FUZZ_CHECK(decoded.has_value());
  // The round trip must give back every input byte, including invalid UTF-8 and NUL.
  FUZZ_CHECK(*decoded == input);
  return 0;
}
