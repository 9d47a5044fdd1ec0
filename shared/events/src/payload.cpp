#include "format/campo.hpp"
#include "entrada_id.hpp"
#include "quonda_core/evento.hpp"

namespace quonda_core {

namespace {

using format::compacto::Error;
using format::compacto::Escritor;
using format::compacto::Lector;

}  // namespace

void detalle::entrada_payload(Acumulador& a, const Payload& p) {
  a.byte(static_cast<uint8_t>(p.valor.index()));
  if (auto* t = std::get_if<payload::Texto>(&p.valor)) {
    a.poner(t->texto);
  } else if (auto* f = std::get_if<payload::Archivo>(&p.valor)) {
    a.poner(f->primero);
    a.byte(0x00);
    a.poner(f->segundo);
  } else if (auto* e = std::get_if<payload::Estado>(&p.valor)) {
    a.poner(e->actual);
    a.byte(0x00);
    a.byte(e->anterior ? 0x01 : 0x00);
    if (e->anterior) a.poner(*e->anterior);
  }
}

void Payload::hash_en(format::blake3::Hasher& h) const {
  detalle::Acumulador a(h);
  detalle::entrada_payload(a, *this);
  a.vaciar();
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
  FORMAT_LEER(i, r.variante(4));
  switch (*i) {
    case 0:
      return Payload{payload::Vacio{}};
    case 1: {
      FORMAT_LEER(t, r.texto());
      return Payload{payload::Texto{std::move(*t)}};
    }
    case 2: {
      FORMAT_LEER(a, r.texto());
      FORMAT_LEER(b, r.texto());
      return Payload{payload::Archivo{std::move(*a), std::move(*b)}};
    }
    default: {
      FORMAT_LEER(actual, r.texto());
      FORMAT_LEER(hay, r.opcion());
      std::optional<std::string> anterior;
      if (*hay) {
        FORMAT_LEER(t, r.texto());
        anterior = std::move(*t);
      }
      return Payload{payload::Estado{std::move(*actual), std::move(anterior)}};
    }
  }
}

}  // namespace quonda_core
