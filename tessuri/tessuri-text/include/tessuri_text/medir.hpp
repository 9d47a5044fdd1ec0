#pragma once
// Text-measure requests of the scene wire: the width and height of a text
// laid out as the request asks.
//
//   Medida m = medir::medir_peticion(ts, "Hola", peticion, 200.0f);
//
// With spans the text goes through `layout_spans` (opaque black, no brush
// per span), which knows no maximum lines, ellipsis, spacing, wrap
// anywhere, features, variations or font width; without spans through
// `layout_clamped` with every field of the request.
#include <optional>
#include <string_view>

#include "tessuri_text/typesetter.hpp"
#include "tessuri_wire_escena/texto.hpp"

namespace tessuri_text::medir {

struct Medida {
  float width = 0;       // widest line without trailing white space
  float full_width = 0;  // with it
  float height = 0;
  bool operator==(const Medida&) const = default;
};

Medida medir_peticion(Typesetter& ts, std::string_view text,
                      const tessuri_wire_escena::texto::PeticionTextoWire& peticion,
                      std::optional<float> max_width);

}  // namespace tessuri_text::medir
