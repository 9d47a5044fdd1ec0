#include "kerlo_f0/calibrar/tabla.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <tuple>

#include <texto/utf8.hpp>

#include "kerlo_f0/campana/registro.hpp"
#include "kerlo_f0/detectar/dt1.hpp"
#include "kerlo_f0/detectar/dt2.hpp"
#include "kerlo_f0/extraer/tanda.hpp"

namespace kerlo_f0::calibrar {

namespace {

using Clave = campana::Etiquetadas::key_type;

std::expected<campana::Etiquetadas, std::string> etiquetas(const std::filesystem::path& raiz) {
  auto campana = campana::etiquetadas(raiz, campana::Registro::Campana);
  if (!campana) return std::unexpected(campana.error());
  auto retro = campana::etiquetadas(raiz, campana::Registro::Retro);
  if (!retro) return std::unexpected(retro.error());
  // insert keeps what is there: the campaign label wins.
  campana->insert(retro->begin(), retro->end());
  return std::move(*campana);
}

// Today's findings of one batch with no suppression at all.
std::vector<Hallazgo> hallazgos_sin_mordazas(extraer::TandaExt ext) {
  detectar::TandaDatos datos = std::move(ext.datos);
  datos.supresiones = Supresiones{};
  auto out = detectar::dt1::detectar(datos);
  for (auto* dt : {&detectar::dt2::hallazgos_dt2a, &detectar::dt2::hallazgos_dt2b}) {
    auto h = dt(datos);
    out.insert(out.end(), std::make_move_iterator(h.begin()), std::make_move_iterator(h.end()));
  }
  return out;
}

}  // namespace

std::expected<Tabla, std::string> tabla(const extraer::git::GitCliente& git) {
  auto etiq = etiquetas(git.raiz_repo);
  if (!etiq) return std::unexpected(etiq.error());

  std::set<std::string> shas;
  for (const auto& [clave, _] : *etiq) shas.insert(std::get<0>(clave));

  Tabla t;
  std::set<Clave> vistas;
  for (const auto& sha : shas) {
    auto ext = extraer::extraer_tanda(git, sha);
    if (!ext) {
      t.mudas.push_back(
          fmt::format("{} no extrae ({})", texto::primeros_caracteres(sha, 10), ext.error()));
      continue;
    }
    for (const auto& h : hallazgos_sin_mordazas(std::move(*ext))) {
      Clave clave{h.sha, h.detector, h.unidad};
      const auto it = etiq->find(clave);
      if (it == etiq->end()) continue;
      vistas.insert(std::move(clave));
      t.rasgos.push_back(rasgos_de(h, it->second));
    }
  }

  for (const auto& [clave, _] : *etiq)
    if (!vistas.contains(clave))
      t.fuera.push_back(fmt::format("{} {} {}", texto::primeros_caracteres(std::get<0>(clave), 10),
                                    texto(std::get<1>(clave)), std::get<2>(clave)));

  std::stable_sort(t.rasgos.begin(), t.rasgos.end(), [](const Rasgos& a, const Rasgos& b) {
    return std::forward_as_tuple(texto(a.detector), a.sha, a.unidad) <
           std::forward_as_tuple(texto(b.detector), b.sha, b.unidad);
  });
  return t;
}

}  // namespace kerlo_f0::calibrar
