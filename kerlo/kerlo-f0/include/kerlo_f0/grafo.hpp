#pragma once
// The symbol graph under impact cones: every declared unit and every unit that
// uses names becomes a symbol (file, name) with a dense id, and each using
// unit is linked to every symbol whose bare name it mentions, in any file.
// Names are not resolved by scope, module or import.
#include <compare>
#include <functional>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "dependency_graph/dataflow.hpp"
#include "kerlo_f0/extraer/sintaxis.hpp"
#include "kerlo_f0/vocabulario.hpp"

namespace kerlo_f0::grafo {

// A symbol: the file (root-relative, '/') and the unit's name. Ordered by
// file, then name, each byte by byte.
struct ClaveSimbolo {
  std::string archivo;
  std::string simbolo;
  auto operator<=>(const ClaveSimbolo&) const = default;
  bool operator==(const ClaveSimbolo&) const = default;
};

// "{archivo}::{simbolo}".
std::string texto(const ClaveSimbolo& clave);

class GrafoSimbolos {
 public:
  dataflow::DepGraph grafo;

  // Key of each id: id i is claves()[i]. Ids are handed out from 0 in
  // interning order and never reused.
  const std::vector<ClaveSimbolo>& claves() const { return claves_; }

  // The key's id, new when the key is new.
  std::size_t internar(ClaveSimbolo clave);
  // The same from views, copying the key only when it is new.
  std::size_t internar(std::string_view archivo, std::string_view simbolo);

  // Symbols of every form and every using unit, and for each using unit a
  // link to every symbol named by one of its uses (itself excepted).
  static GrafoSimbolos construir(const std::vector<FormasPorArchivo>& formas,
                                 const std::vector<extraer::sintaxis::UsosPorArchivo>& usos);

  // Transitive dependents of the key, itself excluded, ascending; empty for an
  // unknown key.
  std::vector<ClaveSimbolo> cono_de(const ClaveSimbolo& clave) const;
  // Direct dependents of the key, ascending; empty for an unknown key.
  std::vector<ClaveSimbolo> directos_de(const ClaveSimbolo& clave) const;
  // Ids of every symbol bearing the key's name; absent when there is none.
  // The view lives as long as the graph is not changed.
  std::optional<std::span<const std::size_t>> homonimos_de(const ClaveSimbolo& clave) const;
  std::optional<std::size_t> id_de(const ClaveSimbolo& clave) const;
  // (symbols, links): the number of keys and the sum of every id's deps.
  std::pair<std::size_t, std::size_t> conteo() const;

 private:
  // Hashing for lookups by view, so that looking a key up copies nothing.
  struct HashTexto {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  // A key as the index holds it: the file by its number in `archivos_`.
  struct ClaveInterna {
    uint32_t archivo = 0;
    std::string simbolo;
  };
  struct VistaClave {
    uint32_t archivo = 0;
    std::string_view simbolo;
  };
  struct HashClave {
    using is_transparent = void;
    std::size_t operator()(const VistaClave& v) const {
      return std::hash<std::string_view>{}(v.simbolo) * 31 + v.archivo;
    }
    std::size_t operator()(const ClaveInterna& c) const { return (*this)(VistaClave{c.archivo, c.simbolo}); }
  };
  struct IgualClave {
    using is_transparent = void;
    static VistaClave vista(const ClaveInterna& c) { return {c.archivo, c.simbolo}; }
    static VistaClave vista(const VistaClave& v) { return v; }
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      const VistaClave x = vista(a), y = vista(b);
      return x.archivo == y.archivo && x.simbolo == y.simbolo;
    }
  };

  std::optional<std::size_t> id_de(std::string_view archivo, std::string_view simbolo) const;

  // The indexes of the interned keys, kept in step by internar.
  std::vector<ClaveSimbolo> claves_;
  // file -> its number; a file's path is hashed once per lookup, never copied again.
  std::unordered_map<std::string, uint32_t, HashTexto, std::equal_to<>> archivos_;
  std::unordered_map<ClaveInterna, std::size_t, HashClave, IgualClave> ids_;
  // name -> every id whose key bears that name, in id order.
  std::unordered_map<std::string, std::vector<std::size_t>, HashTexto, std::equal_to<>> por_nombre_;
};

// Seeds of a change: the units after it that are new, or whose kind or
// signature differs from the form before it under the same key. The forms of
// one key are paired in order (the i-th after with the i-th before); a key
// with more forms after than before is a seed too. Ascending, each once.
// Removed units are never seeds.
std::vector<ClaveSimbolo> semillas_de_formas_cambiadas(const std::vector<FormasPorArchivo>& antes,
                                                       const std::vector<FormasPorArchivo>& despues);

}  // namespace kerlo_f0::grafo

template <>
struct fmt::formatter<kerlo_f0::grafo::ClaveSimbolo> : fmt::formatter<std::string_view> {
  auto format(const kerlo_f0::grafo::ClaveSimbolo& c, fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "{}::{}", c.archivo, c.simbolo);
  }
};
