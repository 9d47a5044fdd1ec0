// Writers and readers of the settings record and its sections.
#include <array>

#include "lectura.hpp"
#include "mavu_config/config.hpp"
#include <texto/espacio.hpp>

namespace mavu_config {

using detalle::CampoDeRegistro;
using detalle::leer_bool;
using detalle::leer_bool_opcional;
using detalle::leer_entero;
using detalle::leer_lista;
using detalle::leer_lista_texto;
using detalle::leer_mapa;
using detalle::leer_registro;
using detalle::leer_texto;
using detalle::Paso;

namespace {

Valor lista(const std::vector<std::string>& v) {
  Valor r = Valor::array();
  for (const auto& s : v) r.push_back(s);
  return r;
}

template <class T>
auto leer_seccion(T& destino) {
  return [&destino](const Nodo& n) -> Paso {
    auto r = desde_nodo<T>(n);
    if (!r) return std::unexpected(r.error());
    destino = std::move(*r);
    return {};
  };
}

auto texto_en(std::string& d) {
  return [&d](const Nodo& n) { return leer_texto(n, d); };
}
auto bool_en(bool& d) {
  return [&d](const Nodo& n) { return leer_bool(n, d); };
}
auto opcional_en(std::optional<bool>& d) {
  return [&d](const Nodo& n) { return leer_bool_opcional(n, d); };
}
template <class U>
auto entero_en(U& d, std::string_view nombre) {
  return [&d, nombre](const Nodo& n) { return leer_entero(n, d, nombre); };
}
auto lista_en(std::vector<std::string>& d) {
  return [&d](const Nodo& n) { return leer_lista_texto(n, d); };
}
auto mapa_texto_en(std::map<std::string, std::string>& d) {
  return [&d](const Nodo& n) {
    return leer_mapa(n, d, [](const Nodo& e, std::string& v) { return leer_texto(e, v); });
  };
}


}  // namespace

// ---- AI section ---------------------------------------------------------

Valor a_valor(const LlmSettings& v) {
  Valor o = Valor::object();
  o["backend"] = v.backend;
  o["model"] = v.model;
  o["api_key"] = v.api_key;
  o["endpoint"] = v.endpoint;
  o["alcance"] = v.alcance;
  return o;
}

Valor a_valor(const NamedLlm& v) {
  Valor o = a_valor(v.llm);
  o["nombre"] = v.nombre;
  return o;
}

Valor a_valor(const std::vector<NamedLlm>& v) {
  Valor r = Valor::array();
  for (const auto& e : v) r.push_back(a_valor(e));
  return r;
}

Valor a_valor(const SemanticSettings& v) {
  Valor o = Valor::object();
  o["enabled"] = v.enabled;
  o["socket"] = v.socket;
  o["dim"] = v.dim;
  return o;
}

Valor a_valor(const VozSettings& v) {
  Valor o = Valor::object();
  o["stt"] = v.stt;
  o["tts"] = v.tts;
  o["llamado"] = v.llamado;
  o["wake"] = v.wake;
  o["manos_libres"] = v.manos_libres;
  return o;
}

Valor a_valor(const AiConfig& v) {
  Valor o = Valor::object();
  o["llm"] = a_valor(v.llm);
  o["principal_nombre"] = v.principal_nombre;
  if (!v.ias.empty()) o["ias"] = a_valor(v.ias);
  if (!v.por_rol.empty()) o["por_rol"] = Valor(v.por_rol);
  if (!v.por_app.empty()) o["por_app"] = Valor(v.por_app);
  o["semantic"] = a_valor(v.semantic);
  o["voz"] = a_valor(v.voz);
  return o;
}

template <>
std::expected<LlmSettings, std::string> desde_nodo<LlmSettings>(const Nodo& n) {
  LlmSettings r;
  const std::array<CampoDeRegistro, 5> campos{{
      {"backend", texto_en(r.backend)},
      {"model", texto_en(r.model)},
      {"api_key", texto_en(r.api_key)},
      {"endpoint", texto_en(r.endpoint)},
      {"alcance", texto_en(r.alcance)},
  }};
  auto p = leer_registro(n, "struct LlmSettings", campos);
  if (!p) return std::unexpected(p.error());
  return r;
}

template <>
std::expected<NamedLlm, std::string> desde_nodo<NamedLlm>(const Nodo& n) {
  // The settings are flattened beside "nombre": "nombre" is read first, the
  // other pairs are set aside and the settings taken out of them.
  if (n.tipo != Nodo::Tipo::Objeto) return detalle::tipo_invalido(n, "struct NamedLlm");
  NamedLlm r;
  bool con_nombre = false;
  Nodo apartados;
  apartados.tipo = Nodo::Tipo::Objeto;
  for (const auto& m : n.miembros) {
    if (m.clave == "nombre") {
      if (con_nombre) return std::unexpected(std::string("duplicate field `nombre`"));
      con_nombre = true;
      auto p = leer_texto(m.valor, r.nombre);
      if (!p) return std::unexpected(p.error());
    } else {
      apartados.miembros.push_back(m);
    }
  }
  auto llm = desde_nodo<LlmSettings>(apartados);
  if (!llm) return std::unexpected(llm.error());
  r.llm = std::move(*llm);
  return r;
}

template <>
std::expected<SemanticSettings, std::string> desde_nodo<SemanticSettings>(const Nodo& n) {
  SemanticSettings r;
  const std::array<CampoDeRegistro, 3> campos{{
      {"enabled", bool_en(r.enabled)},
      {"socket", texto_en(r.socket)},
      {"dim", entero_en(r.dim, "u64")},
  }};
  auto p = leer_registro(n, "struct SemanticSettings", campos);
  if (!p) return std::unexpected(p.error());
  return r;
}

template <>
std::expected<VozSettings, std::string> desde_nodo<VozSettings>(const Nodo& n) {
  VozSettings r;
  const std::array<CampoDeRegistro, 5> campos{{
      {"stt", texto_en(r.stt)},
      {"tts", texto_en(r.tts)},
      {"llamado", texto_en(r.llamado)},
      {"wake", bool_en(r.wake)},
      {"manos_libres", bool_en(r.manos_libres)},
  }};
  auto p = leer_registro(n, "struct VozSettings", campos);
  if (!p) return std::unexpected(p.error());
  return r;
}

template <>
std::expected<AiConfig, std::string> desde_nodo<AiConfig>(const Nodo& n) {
  AiConfig r;
  auto leer_ias = [&r](const Nodo& e) -> Paso {
    return leer_lista(e, r.ias, [](const Nodo& x, NamedLlm& v) -> Paso {
      auto q = desde_nodo<NamedLlm>(x);
      if (!q) return std::unexpected(q.error());
      v = std::move(*q);
      return {};
    });
  };
  const std::array<CampoDeRegistro, 7> campos{{
      {"llm", leer_seccion(r.llm)},
      {"principal_nombre", texto_en(r.principal_nombre)},
      {"ias", leer_ias},
      {"por_rol", mapa_texto_en(r.por_rol)},
      {"por_app", mapa_texto_en(r.por_app)},
      {"semantic", leer_seccion(r.semantic)},
      {"voz", leer_seccion(r.voz)},
  }};
  auto p = leer_registro(n, "struct AiConfig", campos);
  if (!p) return std::unexpected(p.error());
  return r;
}

// ---- agent section ------------------------------------------------------

Valor a_valor(const AgenteSettings& v) {
  Valor o = Valor::object();
  o["perfil"] = v.perfil;
  auto opcional = [&o](const char* clave, const std::optional<bool>& b) {
    if (b) o[clave] = *b;
  };
  opcional("turno", v.turno);
  opcional("observe", v.observe);
  opcional("compositor", v.compositor);
  opcional("control_plane", v.control_plane);
  opcional("deploy", v.deploy);
  opcional("unit_restart", v.unit_restart);
  opcional("identity_bus", v.identity_bus);
  opcional("network", v.network);
  opcional("document_write", v.document_write);
  opcional("root", v.root);
  o["vencimiento"] = v.vencimiento;
  o["sesion"] = v.sesion;
  o["concedido_en"] = v.concedido_en;
  o["revocado"] = v.revocado;
  o["exigir_firma"] = v.exigir_firma;
  o["autoridades"] = lista(v.autoridades);
  o["concesion_path"] = v.concesion_path;
  if (!v.escritorios.empty()) {
    Valor a = Valor::array();
    for (uint64_t e : v.escritorios) a.push_back(e);
    o["escritorios"] = std::move(a);
  }
  auto no_vacia = [&o](const char* clave, const std::vector<std::string>& l) {
    if (!l.empty()) o[clave] = lista(l);
  };
  no_vacia("unidades", v.unidades);
  no_vacia("deploy_origenes", v.deploy_origenes);
  no_vacia("deploy_destinos", v.deploy_destinos);
  no_vacia("equipos", v.equipos);
  no_vacia("documentos", v.documentos);
  return o;
}

template <>
std::expected<AgenteSettings, std::string> desde_nodo<AgenteSettings>(const Nodo& n) {
  AgenteSettings r;
  auto escritorios = [&r](const Nodo& e) -> Paso {
    return leer_lista(e, r.escritorios,
                      [](const Nodo& x, uint64_t& v) { return leer_entero(x, v, "usize"); });
  };
  const std::array<CampoDeRegistro, 24> campos{{
      {"perfil", texto_en(r.perfil)},
      {"turno", opcional_en(r.turno)},
      {"observe", opcional_en(r.observe)},
      {"compositor", opcional_en(r.compositor)},
      {"control_plane", opcional_en(r.control_plane)},
      {"deploy", opcional_en(r.deploy)},
      {"unit_restart", opcional_en(r.unit_restart)},
      {"identity_bus", opcional_en(r.identity_bus)},
      {"network", opcional_en(r.network)},
      {"document_write", opcional_en(r.document_write)},
      {"root", opcional_en(r.root)},
      {"vencimiento", texto_en(r.vencimiento)},
      {"sesion", texto_en(r.sesion)},
      {"concedido_en", entero_en(r.concedido_en, "u64")},
      {"revocado", bool_en(r.revocado)},
      {"exigir_firma", bool_en(r.exigir_firma)},
      {"autoridades", lista_en(r.autoridades)},
      {"concesion_path", texto_en(r.concesion_path)},
      {"escritorios", escritorios},
      {"unidades", lista_en(r.unidades)},
      {"deploy_origenes", lista_en(r.deploy_origenes)},
      {"deploy_destinos", lista_en(r.deploy_destinos)},
      {"equipos", lista_en(r.equipos)},
      {"documentos", lista_en(r.documentos)},
  }};
  auto p = leer_registro(n, "struct AgenteSettings", campos);
  if (!p) return std::unexpected(p.error());
  return r;
}

// ---- root record and its small sections -----------------------------------

bool EntradaConfig::raton_natural() const { return texto::recortar(rueda_raton) == "natural"; }
bool EntradaConfig::touchpad_natural() const { return texto::recortar(rueda_touchpad) == "natural"; }

AiConfig ai_por_defecto() {
  AiConfig a;
  a.llm.backend = "deepseek";
  return a;
}

MavuConfig MavuConfig::faltantes() {
  MavuConfig c;
  c.wallpaper_kind.clear();
  c.wallpaper_procedural.clear();
  c.ai = AiConfig{};
  return c;
}

bool MavuConfig::module_enabled(std::string_view nombre) const {
  auto it = modules.find(std::string(nombre));
  return it == modules.end() || it->second;
}

void MavuConfig::toggle_module(std::string_view nombre) {
  auto [it, nuevo] = modules.try_emplace(std::string(nombre), true);
  it->second = !it->second;
}

Valor a_valor(const EntradaConfig& v) {
  Valor o = Valor::object();
  o["rueda_raton"] = v.rueda_raton;
  o["rueda_touchpad"] = v.rueda_touchpad;
  return o;
}

Valor a_valor(const LumbrekSettings& v) {
  Valor o = Valor::object();
  o["reactiva"] = v.reactiva;
  o["titila_idle"] = v.titila_idle;
  return o;
}

Valor a_valor(const CuotaSettings& v) {
  Valor o = Valor::object();
  o["certificador_bin"] = v.certificador_bin;
  o["historias"] = v.historias;
  return o;
}

Valor a_valor(const MavuConfig& v) {
  Valor o = Valor::object();
  o["theme_variant"] = v.theme_variant;
  o["theme_drift"] = v.theme_drift;
  o["theme_drift_hours"] = v.theme_drift_hours;
  o["accent_gradient_span"] = v.accent_gradient_span;
  o["accent_gradient_intensity"] = v.accent_gradient_intensity;
  o["accent_gradient_speed"] = v.accent_gradient_speed;
  o["recording_fake_time"] = v.recording_fake_time;
  o["recording_gradient_span"] = v.recording_gradient_span;
  o["recording_gradient_speed"] = v.recording_gradient_speed;
  o["accent"] = v.accent;
  o["palette"] = Valor(v.palette);
  o["icon_palette"] = Valor(v.icon_palette);
  o["accents"] = lista(v.accents);
  o["lang"] = v.lang;
  o["timefmt_24h"] = v.timefmt_24h;
  o["confirmar_destructivas"] = v.confirmar_destructivas;
  o["modules"] = Valor(v.modules);
  o["dientes_outside"] = v.dientes_outside;
  o["sidebar_docked"] = v.sidebar_docked;
  o["gavrel_opacidad"] = static_cast<uint64_t>(v.gavrel_opacidad);
  o["wallpaper_provider"] = v.wallpaper_provider;
  o["wallpaper_interval_hours"] = v.wallpaper_interval_hours;
  o["wallpaper_kind"] = v.wallpaper_kind;
  o["wallpaper_anim_path"] = v.wallpaper_anim_path;
  o["wallpaper_procedural"] = v.wallpaper_procedural;
  o["ai"] = a_valor(v.ai);
  o["cuota"] = a_valor(v.cuota);
  o["entrada"] = a_valor(v.entrada);
  o["lumbrek"] = a_valor(v.lumbrek);
  o["agente"] = a_valor(v.agente);
  return o;
}

Valor a_valor(MavuConfig&& v) {
  MavuConfig propio = std::move(v);
  return a_valor(propio);
}

template <>
std::expected<EntradaConfig, std::string> desde_nodo<EntradaConfig>(const Nodo& n) {
  EntradaConfig r;
  const std::array<CampoDeRegistro, 2> campos{{
      {"rueda_raton", texto_en(r.rueda_raton)},
      {"rueda_touchpad", texto_en(r.rueda_touchpad)},
  }};
  auto p = leer_registro(n, "struct EntradaConfig", campos);
  if (!p) return std::unexpected(p.error());
  return r;
}

template <>
std::expected<LumbrekSettings, std::string> desde_nodo<LumbrekSettings>(const Nodo& n) {
  LumbrekSettings r;
  const std::array<CampoDeRegistro, 2> campos{{
      {"reactiva", bool_en(r.reactiva)},
      {"titila_idle", bool_en(r.titila_idle)},
  }};
  auto p = leer_registro(n, "struct LumbrekSettings", campos);
  if (!p) return std::unexpected(p.error());
  return r;
}

template <>
std::expected<CuotaSettings, std::string> desde_nodo<CuotaSettings>(const Nodo& n) {
  CuotaSettings r;
  const std::array<CampoDeRegistro, 2> campos{{
      {"certificador_bin", texto_en(r.certificador_bin)},
      {"historias", entero_en(r.historias, "u64")},
  }};
  auto p = leer_registro(n, "struct CuotaSettings", campos);
  if (!p) return std::unexpected(p.error());
  return r;
}

template <>
std::expected<MavuConfig, std::string> desde_nodo<MavuConfig>(const Nodo& n) {
  MavuConfig r = MavuConfig::faltantes();
  auto mapa_bool = [&r](const Nodo& e) {
    return leer_mapa(e, r.modules, [](const Nodo& x, bool& v) { return leer_bool(x, v); });
  };
  const std::array<CampoDeRegistro, 30> campos{{
      {"theme_variant", texto_en(r.theme_variant)},
      {"theme_drift", bool_en(r.theme_drift)},
      {"theme_drift_hours", entero_en(r.theme_drift_hours, "u32")},
      {"accent_gradient_span", entero_en(r.accent_gradient_span, "u32")},
      {"accent_gradient_intensity", entero_en(r.accent_gradient_intensity, "u32")},
      {"accent_gradient_speed", entero_en(r.accent_gradient_speed, "u32")},
      {"recording_fake_time", texto_en(r.recording_fake_time)},
      {"recording_gradient_span", entero_en(r.recording_gradient_span, "u32")},
      {"recording_gradient_speed", entero_en(r.recording_gradient_speed, "u32")},
      {"accent", texto_en(r.accent)},
      {"palette", mapa_texto_en(r.palette)},
      {"icon_palette", mapa_texto_en(r.icon_palette)},
      {"accents", lista_en(r.accents)},
      {"lang", texto_en(r.lang)},
      {"timefmt_24h", bool_en(r.timefmt_24h)},
      {"confirmar_destructivas", bool_en(r.confirmar_destructivas)},
      {"modules", mapa_bool},
      {"dientes_outside", bool_en(r.dientes_outside)},
      {"sidebar_docked", bool_en(r.sidebar_docked)},
      {"gavrel_opacidad", entero_en(r.gavrel_opacidad, "u8")},
      {"wallpaper_provider", texto_en(r.wallpaper_provider)},
      {"wallpaper_interval_hours", entero_en(r.wallpaper_interval_hours, "u32")},
      {"wallpaper_kind", texto_en(r.wallpaper_kind)},
      {"wallpaper_anim_path", texto_en(r.wallpaper_anim_path)},
      {"wallpaper_procedural", texto_en(r.wallpaper_procedural)},
      {"ai", leer_seccion(r.ai)},
      {"cuota", leer_seccion(r.cuota)},
      {"entrada", leer_seccion(r.entrada)},
      {"lumbrek", leer_seccion(r.lumbrek)},
      {"agente", leer_seccion(r.agente)},
  }};
  auto p = leer_registro(n, "struct MavuConfig", campos);
  if (!p) return std::unexpected(p.error());
  return r;
}

}  // namespace mavu_config
