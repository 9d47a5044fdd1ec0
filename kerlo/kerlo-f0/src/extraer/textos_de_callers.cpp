#include "extraer/textos_de_callers.hpp"

#include <cstdint>

#include <fmt/format.h>
#include <kerlo_lengua/aviso.hpp>

#include "kerlo_f0/extraer/sintaxis.hpp"
#include "kerlo_f0/vocabulario.hpp"

namespace kerlo_f0::extraer {

std::optional<std::unordered_map<std::string, std::string>> textos_de_callers(
    git::LectorObjetos& lector, std::string_view revision, const std::vector<std::string>& archivos,
    std::string_view para, std::map<std::string, std::string>& sin_leer) {
  std::vector<std::string> pedidos;
  pedidos.reserve(archivos.size());
  for (const auto& a : archivos) pedidos.push_back(fmt::format("{}:{}", revision, a));
  // A caller file is read for a few lines of it: one far larger than a
  // changed file may be would cost more than the whole verdict.
  const std::vector<uint64_t> topes(archivos.size(), sintaxis::LIMITE_BYTES);
  auto r = lector.leer_textos(pedidos, topes);
  if (!r) {
    kerlo_lengua::aviso(
        fmt::format("no se pudieron leer {} archivos de caller ({}) — sin {}", archivos.size(), r.error(), para));
    return std::nullopt;
  }
  std::unordered_map<std::string, std::string> textos;
  for (size_t i = 0; i < archivos.size() && i < r->size(); ++i) {
    auto& leido = (*r)[i];
    if (leido.grande)
      sin_leer.emplace(archivos[i], motivo_de_tamano());
    else if (leido.texto)
      textos.emplace(archivos[i], std::move(*leido.texto));
  }
  return textos;
}

}  // namespace kerlo_f0::extraer
