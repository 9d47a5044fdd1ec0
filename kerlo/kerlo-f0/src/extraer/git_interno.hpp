#pragma once
// What the git client and its batch object reader share: the settings
// every command they run is given, and the readings of git's output that
// both make.
#include <cctype>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kerlo_f0::extraer::git {

// User settings that would change what is parsed here, pinned on every
// command: non-ASCII names unquoted in patch headers, no column field in
// grep lines, log and show output in UTF-8; and no advice on standard error,
// where a complaint of git grep fails the search: the hint of a repository
// with .git/info/grafts, and the warning on a branch named like a commit id
// (the engine always names commits by their full id, which git reads as the
// id whatever the branches are called).
inline const std::vector<std::string> PREFIJO_CONFIG = {
    "-c", "core.quotePath=false",
    "-c", "grep.column=false",
    "-c", "i18n.logOutputEncoding=UTF-8",
    "-c", "advice.graftFileDeprecated=false",
    "-c", "core.warnAmbiguousRefs=false",
};

// Unsigned decimal with one optional leading "+"; nothing else accepted.
inline std::optional<uint64_t> leer_u64(std::string_view s) {
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  uint64_t v = 0;
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

// A full object id: 40 hexadecimal digits, either case.
inline bool es_hex40(std::string_view s) {
  if (s.size() != 40) return false;
  for (unsigned char c : s) {
    if (!std::isxdigit(c)) return false;
  }
  return true;
}

// One kind of git's complaints on standard error. A kind is a line with
// its variable words (those that hold a digit, a slash or backslash, "." or
// ":") written "…", the quotes, brackets and marks around them kept: 40,000
// stale alternates lines, each naming its folder, are one kind.
struct ClaseDeQueja {
  std::string primera;  // its first line, trimmed
  std::string forma;    // that line with the variable words masked
  size_t lineas = 0;    // distinct lines of the kind
};

// Complaint lines gathered by kind, in the order of each kind's first
// line; a line repeated counts once.
class QuejasPorClase {
 public:
  // A trimmed line; an empty one adds nothing.
  void agregar(std::string_view linea);
  const std::vector<ClaseDeQueja>& clases() const { return clases_; }

 private:
  std::vector<ClaseDeQueja> clases_;
  std::unordered_set<std::string> vistas_;
  std::unordered_map<std::string, size_t> por_forma_;
};

// A kind as a notice or an error names it: its line when it has one; else
// its form, how many lines and the first of them.
std::string texto_de_clase(const ClaseDeQueja& c);

// The trimmed, non-empty lines of a git command's standard error less its
// advice ("hint:" lines), which never reports a file it could not read.
std::vector<std::string_view> lineas_de_queja(std::string_view errores);

}  // namespace kerlo_f0::extraer::git
