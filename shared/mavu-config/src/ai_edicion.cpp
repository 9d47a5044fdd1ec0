// Editing the AI section: one name space for the principal and the entries.
#include <algorithm>

#include <fmt/format.h>

#include "mavu_config/ai.hpp"
#include <texto/espacio.hpp>

namespace mavu_config {

using ::texto::recortar;

bool LlmSettings::is_set() const { return !recortar(backend).empty(); }

std::string_view VozSettings::effective_llamado() const {
  std::string_view t = recortar(llamado);
  return t.empty() ? std::string_view("gavrel") : t;
}

std::string AiConfig::principal_label() const {
  std::string_view t = recortar(principal_nombre);
  return t.empty() ? std::string("principal") : std::string(t);
}

std::vector<std::string> AiConfig::nombres() const {
  std::vector<std::string> r{principal_label()};
  for (const auto& e : ias) r.push_back(e.nombre);
  return r;
}

namespace {

template <class Ias>
auto buscar(Ias& ias, std::string_view nombre) -> decltype(&ias.front()) {
  for (auto& e : ias)
    if (e.nombre == nombre) return &e;
  return nullptr;
}

}  // namespace

std::string AiConfig::nombre_ia_unico(std::string_view base_dada) const {
  std::string base(recortar(base_dada));
  if (base.empty()) base = "IA";
  const std::string label = principal_label();
  auto libre = [&](const std::string& n) { return n != label && buscar(ias, n) == nullptr; };
  if (libre(base)) return base;
  for (uint64_t k = 2;; ++k) {
    std::string candidato = fmt::format("{} {}", base, k);
    if (libre(candidato)) return candidato;
  }
}

const LlmSettings* AiConfig::por_nombre(std::string_view nombre) const {
  if (nombre == principal_label()) return &llm;
  const NamedLlm* e = buscar(ias, nombre);
  return e ? &e->llm : nullptr;
}

LlmSettings* AiConfig::por_nombre(std::string_view nombre) {
  return const_cast<LlmSettings*>(static_cast<const AiConfig&>(*this).por_nombre(nombre));
}

std::string AiConfig::agregar_ia() {
  std::string nombre = nombre_ia_unico("IA");
  ias.push_back(NamedLlm{nombre, LlmSettings{}});
  return nombre;
}

std::optional<std::string> AiConfig::duplicar_ia(std::string_view nombre) {
  const LlmSettings* fuente = por_nombre(nombre);
  if (fuente == nullptr) return std::nullopt;
  LlmSettings copia = *fuente;
  std::string nuevo = nombre_ia_unico(fmt::format("{} copia", nombre));
  ias.push_back(NamedLlm{nuevo, std::move(copia)});
  return nuevo;
}

bool AiConfig::eliminar_ia(std::string_view nombre) {
  if (nombre == principal_label()) return false;
  auto it = std::find_if(ias.begin(), ias.end(), [&](const NamedLlm& e) { return e.nombre == nombre; });
  if (it == ias.end()) return false;
  ias.erase(it);
  std::erase_if(por_rol, [&](const auto& par) { return par.second == nombre; });
  std::erase_if(por_app, [&](const auto& par) { return par.second == nombre; });
  return true;
}

bool AiConfig::renombrar_ia(std::string_view viejo, std::string_view nuevo_dado) {
  const std::string nuevo(recortar(nuevo_dado));
  if (nuevo.empty()) return false;
  const std::string label = principal_label();
  if (nuevo != viejo && (nuevo == label || buscar(ias, nuevo) != nullptr)) return false;
  if (viejo == label) {
    principal_nombre = nuevo;
  } else {
    NamedLlm* e = buscar(ias, viejo);
    if (e == nullptr) return false;
    e->nombre = nuevo;
  }
  const std::string anterior(viejo);
  for (auto& [k, v] : por_rol)
    if (v == anterior) v = nuevo;
  for (auto& [k, v] : por_app)
    if (v == anterior) v = nuevo;
  return true;
}

bool AiConfig::set_ia_campo(std::string_view nombre, std::string_view campo, std::string_view valor) {
  LlmSettings* destino = por_nombre(nombre);
  if (destino == nullptr) return false;
  std::string* f = nullptr;
  if (campo == "backend") f = &destino->backend;
  else if (campo == "model") f = &destino->model;
  else if (campo == "api_key") f = &destino->api_key;
  else if (campo == "endpoint") f = &destino->endpoint;
  if (f == nullptr) return false;
  *f = std::string(valor);
  return true;
}

bool AiConfig::hacer_principal(std::string_view nombre) {
  if (nombre == principal_label()) return false;
  auto it = std::find_if(ias.begin(), ias.end(), [&](const NamedLlm& e) { return e.nombre == nombre; });
  if (it == ias.end()) return false;
  const auto pos = it - ias.begin();
  NamedLlm promovido = std::move(*it);
  ias.erase(it);
  NamedLlm degradado{principal_label(), std::move(llm)};
  llm = std::move(promovido.llm);
  principal_nombre = std::move(promovido.nombre);
  ias.insert(ias.begin() + pos, std::move(degradado));
  return true;
}

const LlmSettings& AiConfig::resolve(std::optional<std::string_view> rol, std::optional<std::string_view> app) const {
  std::optional<std::string> objetivo;
  if (app) {
    if (auto it = por_app.find(std::string(*app)); it != por_app.end()) objetivo = it->second;
  }
  if (!objetivo && rol) {
    if (auto it = por_rol.find(std::string(*rol)); it != por_rol.end()) objetivo = it->second;
  }
  if (!objetivo) return llm;
  if (*objetivo == principal_label() || recortar(*objetivo).empty()) return llm;
  const NamedLlm* e = buscar(ias, *objetivo);
  return e ? e->llm : llm;
}

}  // namespace mavu_config
