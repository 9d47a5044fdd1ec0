#pragma once
// A program can build a style with a NaN width or an infinite gap, and a
// measure callback can return one. The engine takes such lengths as auto
// (zero where auto means nothing) and non-finite or negative flex factors
// as their initial values, once, where a style enters the tree, so that no
// layout step has to guard against them.
#include "tessuri_layout/motor/estilo.hpp"

namespace tessuri_layout::motor {

// Whether `sanear` would change the style (cheap: no copy).
bool tiene_no_finitos(const Estilo& s);
void sanear(Estilo& s);

}  // namespace tessuri_layout::motor
