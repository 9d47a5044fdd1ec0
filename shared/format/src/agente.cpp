/*
 * Decides which capability bits an agent grant gives a name at an instant, and builds the two byte
 * forms of a grant. mensaje() is the tagged fixed-width form and leaves out hash and firma;
 * codificar() writes all seven fields, and decodificar() must read them back in that same order.
 * No signature is checked here, so concede() answers from the fields alone.
 */
#include "format/agente.hpp"

#include "format/campo.hpp"
#include "mensaje_concesion.hpp"
#include "registro.hpp"

namespace format::agente {

namespace {

using compacto::Error;
using compacto::Escritor;
using compacto::Lector;

constexpr std::string_view ETIQUETA = "morvelta-agent-grant";
constexpr uint8_t VERSION_MENSAJE = 1;

}  // namespace

// The window is half-open: with desde 10 and hasta 20, instant 19 passes and 20 gives 0. Bits
// outside MASCARA_CONCEDIBLE are dropped here, though mensaje() still carries them.
uint32_t ConcesionAgente::concede(std::string_view nombre, uint64_t instante) const {
  if (instante < desde) return 0;
  if (hasta && instante >= *hasta) return 0;
  if (agente == "*" || agente == nombre) return mascara & MASCARA_CONCEDIBLE;
  return 0;
}

std::vector<uint8_t> ConcesionAgente::mensaje() const {
  return mensaje_concesion_agente(agente, mascara, texto, desde, hasta);
}

std::vector<uint8_t> mensaje_concesion_agente(std::string_view agente, uint32_t mascara,
                                              std::string_view texto, uint64_t desde,
                                              std::optional<uint64_t> hasta) {
  std::vector<uint8_t> m;
  // 20 bytes of tag, 1 of version, 12 for two lengths and the mask, 8 for desde and 9 for a
  // present hasta make 50.
  m.reserve(50 + agente.size() + texto.size());
  detalle::poner(m, ETIQUETA);
  m.push_back(VERSION_MENSAJE);
  detalle::poner_texto_le32(m, agente);
  detalle::poner_le32(m, mascara);
  detalle::poner_texto_le32(m, texto);
  detalle::poner_le64(m, desde);
  detalle::poner_hasta(m, hasta);
  return m;
}

void ConcesionAgente::codificar(Escritor& w) const {
  w.texto(agente);
  w.u32(mascara);
  w.texto(texto);
  w.u64(desde);
  compacto::escribir(w, hasta);
  w.fijo(hash);
  w.fijo(firma);
}

std::expected<ConcesionAgente, Error> ConcesionAgente::decodificar(Lector& r) {
  FORMAT_LEER(a, r.texto());
  FORMAT_LEER(m, r.u32());
  FORMAT_LEER(t, r.texto());
  FORMAT_LEER(d, r.u64());
  FORMAT_LEER(h, compacto::leer<std::optional<uint64_t>>(r));
  FORMAT_LEER(x, r.fijo<32>());
  FORMAT_LEER(f, r.fijo<64>());
  return ConcesionAgente{std::move(*a), *m, std::move(*t), *d, *h, *x, *f};
}

std::expected<std::vector<uint8_t>, std::string> ConcesionAgente::serializar() const {
  return compacto::codificar(*this);
}

std::expected<ConcesionAgente, std::string> ConcesionAgente::deserializar(
    std::span<const uint8_t> datos) {
  return detalle::decodificar_con_nombre<ConcesionAgente>(datos, "concesion_agente");
}

}  // namespace format::agente
