/*
 * Builds the quoted form in one pass over the bytes, without decoding UTF-8. A C1 control is
 * recognised by its two-byte pattern, and whatever needs no escape is copied byte by byte.
 */
#include <texto/citar.hpp>

namespace texto {

namespace {

void escape_hex(std::string& out, unsigned c) {
  static constexpr char HEX[] = "0123456789abcdef";
  out += "\\u{";
  if (c >= 0x10) out += HEX[c >> 4];
  out += HEX[c & 0xF];
  out += '}';
}

}  // namespace

std::string citar(std::string_view texto) {
  std::string out = "\"";
  for (std::size_t i = 0; i < texto.size(); ++i) {
    const auto c = static_cast<unsigned char>(texto[i]);
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      case '\0': out += "\\0"; continue;
      default: break;
    }
    if (c < 0x20 || c == 0x7F) {
      escape_hex(out, c);
    } else if (c == 0xC2 && i + 1 < texto.size() && static_cast<unsigned char>(texto[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(texto[i + 1]) <= 0x9F) {
      // A C1 control is "\xC2" followed by its own value.
      escape_hex(out, static_cast<unsigned char>(texto[++i]));
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
  return out;
}

}  // namespace texto
