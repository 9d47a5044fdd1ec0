#pragma once
// One input through every reader of events, register records, grants,
// errands, assistant messages and content-graph objects. Whatever the bytes,
// nothing may crash, and whatever is accepted must re-encode to bytes that
// read back to the same bytes (compared as bytes, so NaN floats pass).
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "format/agente.hpp"
#include "format/concesion_tejido.hpp"
#include "format/grafo.hpp"
#include "format/mensaje_asistente.hpp"
#include "format/recado.hpp"
#include "format/unidad.hpp"
#include "quonda_checkpoint/registro.hpp"
#include "quonda_core/proto.hpp"

namespace quonda_checkpoint::fuzz {

inline void exigir(bool cierto) {
  if (!cierto) std::abort();
}

// Decode, encode, decode again and encode again: both encodings agree.
template <class Leer, class Escribir>
void ida_y_vuelta(std::span<const uint8_t> datos, Leer leer, Escribir escribir) {
  auto v = leer(datos);
  if (!v) return;
  std::vector<uint8_t> b = escribir(*v);
  auto otra = leer(b);
  exigir(otra.has_value());
  exigir(escribir(*otra) == b);
}

inline void leer_todo(std::span<const uint8_t> datos) {
  using B = std::span<const uint8_t>;
  ida_y_vuelta(datos, [](B d) { return quonda_core::desde_binario(d); },
               [](const quonda_core::Evento& e) { return quonda_core::a_binario(e); });
  if (auto e = quonda_core::desde_binario(datos)) {
    (void)e->coincide("a");
    (void)e->prescindible();
    (void)e->host_ajeno();
    (void)e->origen_limpio();
    (void)quonda_core::proto::Filtro{{e->clase}, e->origen}.deja_pasar(*e);
    // Readers take upper-case hex digits and writers give lower case, so the
    // payload's bytes need not come back; the checkpoint itself must.
    if (auto c = Checkpoint::desde_evento(*e)) exigir(Checkpoint::desde_evento(c->a_evento()) == c);
  }
  ida_y_vuelta(datos, [](B d) { return Registro::desde_carga(d); },
               [](const Registro& r) { return r.canonizar(); });
  ida_y_vuelta(datos, [](B d) { return format::concesion_tejido::ConcesionTejido::deserializar(d); },
               [](const auto& g) { return g.serializar().value(); });
  ida_y_vuelta(datos, [](B d) { return format::recado::Recado::deserializar(d); },
               [](const auto& r) { return r.serializar().value(); });
  ida_y_vuelta(datos, [](B d) { return format::agente::ConcesionAgente::deserializar(d); },
               [](const auto& g) { return g.serializar().value(); });
  ida_y_vuelta(datos, [](B d) { return format::unidad::ConcesionUnidad::deserializar(d); },
               [](const auto& g) { return g.serializar().value(); });
  ida_y_vuelta(datos, [](B d) { return format::cable::MensajeAsistente::deserializar(d); },
               [](const auto& m) { return m.serializar().value(); });
  ida_y_vuelta(datos, [](B d) { return format::grafo::Arbol::deserializar(d); },
               [](const auto& a) { return a.serializar().value(); });
  ida_y_vuelta(datos, [](B d) { return format::grafo::ValorConflictuado::deserializar(d); },
               [](const auto& v) { return v.serializar().value(); });
  ida_y_vuelta(datos, [](B d) { return format::grafo::deserializar_celdas(d); },
               [](const auto& c) { return format::grafo::serializar_celdas(c).value(); });
}

}  // namespace quonda_checkpoint::fuzz
