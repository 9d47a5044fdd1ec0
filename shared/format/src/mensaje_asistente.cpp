#include "format/mensaje_asistente.hpp"

#include "format/campo.hpp"

namespace format::cable {

namespace {

using compacto::Error;
using compacto::Escritor;
using compacto::Lector;
using Hash32 = std::array<uint8_t, 32>;
namespace m = mensaje_asistente;
namespace a = accion_propuesta;

void escribir_accion(Escritor& w, const AccionPropuesta& accion) {
  w.variante(static_cast<uint32_t>(accion.index()));
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, a::LanzarApp>) w.u32(v.numero);
        else if constexpr (std::is_same_v<T, a::Notar>) w.texto(v.texto);
        else w.fijo(v.hash);
      },
      accion);
}

std::expected<AccionPropuesta, Error> leer_accion(Lector& r) {
  FORMAT_LEER(i, r.variante(4));
  switch (*i) {
    case 0: {
      FORMAT_LEER(n, r.u32());
      return a::LanzarApp{*n};
    }
    case 1: {
      FORMAT_LEER(h, r.fijo<32>());
      return a::InstalarApp{*h};
    }
    case 2: {
      FORMAT_LEER(h, r.fijo<32>());
      return a::CambiarConfiguracion{*h};
    }
    default: {
      FORMAT_LEER(t, r.texto());
      return a::Notar{std::move(*t)};
    }
  }
}

std::expected<m::Consulta, Error> leer_consulta(Lector& r) {
  FORMAT_LEER(n, r.u64());
  FORMAT_LEER(t, r.texto());
  FORMAT_LEER(ts, compacto::leer<std::vector<std::string>>(r));
  FORMAT_LEER(ha, compacto::leer<std::optional<Hash32>>(r));
  FORMAT_LEER(hb, compacto::leer<std::optional<Hash32>>(r));
  return m::Consulta{*n, std::move(*t), Contexto{std::move(*ts), *ha, *hb}};
}

std::expected<m::Propuesta, Error> leer_propuesta(Lector& r) {
  FORMAT_LEER(n, r.u64());
  FORMAT_LEER(ac, leer_accion(r));
  FORMAT_LEER(t, r.texto());
  FORMAT_LEER(v, r.f32());
  return m::Propuesta{*n, std::move(*ac), std::move(*t), *v};
}

std::expected<m::Error, Error> leer_error(Lector& r) {
  FORMAT_LEER(n, r.u64());
  FORMAT_LEER(t, r.texto());
  return m::Error{*n, std::move(*t)};
}

}  // namespace

void MensajeAsistente::codificar(Escritor& w) const {
  w.variante(static_cast<uint32_t>(valor.index()));
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        w.u64(v.numero);
        if constexpr (std::is_same_v<T, m::Consulta>) {
          w.texto(v.texto);
          compacto::escribir(w, v.contexto.textos);
          compacto::escribir(w, v.contexto.hash_opcional_a);
          compacto::escribir(w, v.contexto.hash_opcional_b);
        } else if constexpr (std::is_same_v<T, m::Propuesta>) {
          escribir_accion(w, v.accion);
          w.texto(v.texto);
          w.f32(v.valor);
        } else {
          w.texto(v.texto);
        }
      },
      valor);
}

std::expected<MensajeAsistente, Error> MensajeAsistente::decodificar(Lector& r) {
  FORMAT_LEER(i, r.variante(3));
  switch (*i) {
    case 0: {
      FORMAT_LEER(c, leer_consulta(r));
      return MensajeAsistente{std::move(*c)};
    }
    case 1: {
      FORMAT_LEER(p, leer_propuesta(r));
      return MensajeAsistente{std::move(*p)};
    }
    default: {
      FORMAT_LEER(e, leer_error(r));
      return MensajeAsistente{std::move(*e)};
    }
  }
}

std::expected<std::vector<uint8_t>, Error> MensajeAsistente::serializar() const {
  return compacto::codificar(*this);
}

std::expected<MensajeAsistente, Error> MensajeAsistente::deserializar(std::span<const uint8_t> datos) {
  return compacto::decodificar<MensajeAsistente>(datos);
}

}  // namespace format::cable
