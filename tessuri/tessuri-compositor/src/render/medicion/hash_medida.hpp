#pragma once
// A text measure written into a fixed-seed hash, field by field as
// `recorrer_medida` walks it: the retained mount's measure signature and the
// paint cache's hash both write a text's measure here.
#include "tessuri_compositor/view.hpp"
#include "tessuri_hash/hash.hpp"

namespace tessuri_compositor::render::medicion {

// Writes the fields of `m` that can change the text's size, and the
// decorations as well with `con_decoraciones`.
void escribir_medida(tessuri_hash::FixedHasher& h, const TextMeasure& m, bool con_decoraciones);

}  // namespace tessuri_compositor::render::medicion
