#include "campos.hpp"
#include "quonda_core/evento.hpp"

namespace quonda_core {

namespace {

using format::compacto::Error;
using format::compacto::Escritor;
using format::compacto::Lector;

void byte(format::blake3::Hasher& h, uint8_t b) { h.actualizar(std::span<const uint8_t>(&b, 1)); }

}  // namespace

void Payload::hash_en(format::blake3::Hasher& h) const {
  byte(h, static_cast<uint8_t>(valor.index()));
  if (auto* t = std::get_if<payload::Texto>(&valor)) {
    h.actualizar(t->texto);
  } else if (auto* a = std::get_if<payload::Archivo>(&valor)) {
    h.actualizar(a->primero);
    byte(h, 0x00);
    h.actualizar(a->segundo);
  } else if (auto* e = std::get_if<payload::Estado>(&valor)) {
    h.actualizar(e->actual);
    byte(h, 0x00);
    byte(h, e->anterior ? 0x01 : 0x00);
    if (e->anterior) h.actualizar(*e->anterior);
  }
}

void Payload::codificar(Escritor& w) const {
  w.variante(static_cast<uint32_t>(valor.index()));
  if (auto* t = std::get_if<payload::Texto>(&valor)) {
    w.texto(t->texto);
  } else if (auto* a = std::get_if<payload::Archivo>(&valor)) {
    w.texto(a->primero);
    w.texto(a->segundo);
  } else if (auto* e = std::get_if<payload::Estado>(&valor)) {
    w.texto(e->actual);
    w.opcion(e->anterior.has_value());
    if (e->anterior) w.texto(*e->anterior);
  }
}

std::expected<Payload, Error> Payload::decodificar(Lector& r) {
  CAMPO_LEER(i, r.variante(4));
  switch (*i) {
    case 0:
      return Payload{payload::Vacio{}};
    case 1: {
      CAMPO_LEER(t, r.texto());
      return Payload{payload::Texto{std::move(*t)}};
    }
    case 2: {
      CAMPO_LEER(a, r.texto());
      CAMPO_LEER(b, r.texto());
      return Payload{payload::Archivo{std::move(*a), std::move(*b)}};
    }
    default: {
      CAMPO_LEER(actual, r.texto());
      CAMPO_LEER(hay, r.opcion());
      std::optional<std::string> anterior;
      if (*hay) {
        CAMPO_LEER(t, r.texto());
        anterior = std::move(*t);
      }
      return Payload{payload::Estado{std::move(*actual), std::move(anterior)}};
    }
  }
}

}  // namespace quonda_core
