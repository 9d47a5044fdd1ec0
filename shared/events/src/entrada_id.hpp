#pragma once
// The payload's part of an id input, written into an accumulator so the id
// rules can gather the whole input before hashing (not installed).
#include "acumulador.hpp"
#include "quonda_core/evento.hpp"

namespace quonda_core::detalle {

void entrada_payload(Acumulador& a, const Payload& p);

}  // namespace quonda_core::detalle
