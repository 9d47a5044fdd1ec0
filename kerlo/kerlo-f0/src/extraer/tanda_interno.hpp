#pragma once
// Steps of the batch extraction that its tests reach but callers do not.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <kerlo_lengua/lengua.hpp>

#include "kerlo_f0/extraer/analizador.hpp"
#include "kerlo_f0/vocabulario.hpp"

namespace kerlo_f0::extraer {

// The analysis server during one extraction: not asked yet, asked and absent,
// or asked and held (locked until the extraction lets it go).
struct EstadoAnalizador {
  bool pedido = false;
  std::optional<analizador::Acceso> acceso;
};

// Forms of a non-Rust text and where they came from.
struct FormasAjenas {
  std::vector<FormaUnidad> formas;
  uint64_t usados = 0;    // symbols the forms were made from
  uint64_t gramatica = 0; // symbols the grammar found
};

// The unit form of a front-end symbol; none for a variable.
std::optional<FormaUnidad> forma_de_simbolo(kerlo_lengua::Simbolo simbolo);

// Forms of one non-Rust text by its front-end; with `usar_analizador` and a
// held client, the analysis server's symbols replace the grammar's when it
// answers any.
FormasAjenas formas_ajenas(const kerlo_lengua::Lengua& lengua, std::string_view texto, bool usar_analizador,
                           EstadoAnalizador& estado);
// The same from the grammar's symbols of the text, already read.
FormasAjenas formas_ajenas(std::vector<kerlo_lengua::Simbolo> de_la_gramatica, std::string_view texto,
                           bool usar_analizador, EstadoAnalizador& estado);

// Trimmed, non-blank lines that occur exactly once in the text.
std::set<std::string> lineas_unicas(std::string_view texto);

}  // namespace kerlo_f0::extraer
