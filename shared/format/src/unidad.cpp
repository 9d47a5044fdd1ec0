#include "format/unidad.hpp"

#include "format/campo.hpp"
#include "mensaje_concesion.hpp"
#include "registro.hpp"

namespace format::unidad {

namespace {

using compacto::Error;
using compacto::Escritor;
using compacto::Lector;

constexpr std::string_view ETIQUETA = "morvelta-unit-grant";
constexpr uint8_t VERSION_MENSAJE = 1;

}  // namespace

std::vector<uint8_t> ConcesionUnidad::mensaje() const {
  return mensaje_concesion_unidad(unidad, mascara, desde, hasta);
}

std::vector<uint8_t> mensaje_concesion_unidad(std::string_view unidad, uint32_t mascara,
                                              uint64_t desde, std::optional<uint64_t> hasta) {
  std::vector<uint8_t> m;
  m.reserve(45 + unidad.size());
  detalle::poner(m, ETIQUETA);
  m.push_back(VERSION_MENSAJE);
  detalle::poner_texto_le32(m, unidad);
  detalle::poner_le32(m, mascara);
  detalle::poner_le64(m, desde);
  detalle::poner_hasta(m, hasta);
  return m;
}

void ConcesionUnidad::codificar(Escritor& w) const {
  w.texto(unidad);
  w.u32(mascara);
  w.u64(desde);
  compacto::escribir(w, hasta);
  w.fijo(hash);
  w.fijo(firma);
}

std::expected<ConcesionUnidad, Error> ConcesionUnidad::decodificar(Lector& r) {
  FORMAT_LEER(u, r.texto());
  FORMAT_LEER(m, r.u32());
  FORMAT_LEER(d, r.u64());
  FORMAT_LEER(h, compacto::leer<std::optional<uint64_t>>(r));
  FORMAT_LEER(x, r.fijo<32>());
  FORMAT_LEER(f, r.fijo<64>());
  return ConcesionUnidad{std::move(*u), *m, *d, *h, *x, *f};
}

std::expected<std::vector<uint8_t>, std::string> ConcesionUnidad::serializar() const {
  return compacto::codificar(*this);
}

std::expected<ConcesionUnidad, std::string> ConcesionUnidad::deserializar(
    std::span<const uint8_t> datos) {
  return detalle::decodificar_con_nombre<ConcesionUnidad>(datos, "concesion_unidad");
}

}  // namespace format::unidad
