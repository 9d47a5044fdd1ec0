// Layers in a temporary configuration home: merge order, failures, paths.
#include <gtest/gtest.h>

#include "apoyo/apoyo.hpp"
#include "mavu_config/config.hpp"
#include "mavu_config/dirs.hpp"

using namespace mavu_config;
namespace fs = std::filesystem;

namespace {

class Capas : public pruebas::mavu::ConConfigTemporal {
 protected:

  void poner(const char* nombre, const std::string& texto) { pruebas::mavu::escribir(mavu_ / nombre, texto); }
};

TEST_F(Capas, SinArchivosDaLosDefectosEnSilencio) {
  pruebas::mavu::CapturaDeAvisos avisos;
  EXPECT_EQ(MavuConfig::load(), MavuConfig{});
  EXPECT_EQ(MavuConfig::load_layer(Capa::Usuario), std::nullopt);
  EXPECT_TRUE(avisos.eventos().empty());
}

TEST_F(Capas, RutasDelDirectorio) {
  EXPECT_EQ(config_dir(), mavu_);
  EXPECT_EQ(user_config_path(), mavu_ / "config.json");
  EXPECT_EQ(MavuConfig::path(), mavu_ / "config.json");
  EXPECT_EQ(context_config_path(), mavu_ / "context.json");
  EXPECT_EQ(credentials_path(), mavu_ / "credenciales.json");
  EXPECT_EQ(MavuConfig::path_for(Capa::Usuario), mavu_ / "config.json");
  EXPECT_EQ(MavuConfig::path_for(Capa::Contexto), mavu_ / "context.json");
  EXPECT_EQ(MavuConfig::path_for(Capa::Defaults), std::nullopt);
  EXPECT_EQ(MavuConfig::load_layer(Capa::Defaults), std::nullopt);
}

TEST_F(Capas, ContextoGanaYLoDemasQuedaPorDefecto) {
  poner("config.json", R"({"theme_variant": "dark", "lang": "en"})");
  poner("context.json", R"({"theme_variant": "light"})");
  MavuConfig esperado;
  esperado.theme_variant = "light";
  esperado.lang = "en";
  EXPECT_EQ(MavuConfig::load(), esperado);
}

TEST_F(Capas, CredencialesEntreUsuarioYContexto) {
  poner("credenciales.json", R"({"ai": {"llm": {"api_key": "cred"}}})");
  EXPECT_EQ(MavuConfig::load().ai.llm.api_key, "cred");
  poner("config.json", R"({"ai": {"llm": {"api_key": "user", "model": "m"}}})");
  auto c = MavuConfig::load();
  EXPECT_EQ(c.ai.llm.api_key, "cred");
  EXPECT_EQ(c.ai.llm.model, "m");
  EXPECT_EQ(c.ai.llm.backend, "deepseek");
  poner("context.json", R"({"ai": {"llm": {"api_key": "ctx"}}})");
  EXPECT_EQ(MavuConfig::load().ai.llm.api_key, "ctx");
}

TEST_F(Capas, ArreglosReemplazanObjetosSeMezclan) {
  poner("config.json", R"({"accents": ["#111", "#222"], "modules": {"kolvi": false},)"
                       R"( "ai": {"ias": [{"nombre": "A"}, {"nombre": "B"}]}})");
  poner("context.json", R"({"ai": {"ias": [{"nombre": "C"}]}})");
  auto c = MavuConfig::load();
  EXPECT_EQ(c.accents, (std::vector<std::string>{"#111", "#222"}));
  auto modulos = default_modules();
  modulos["kolvi"] = false;
  EXPECT_EQ(c.modules, modulos);
  ASSERT_EQ(c.ai.ias.size(), 1u);
  EXPECT_EQ(c.ai.ias[0].nombre, "C");
}

TEST_F(Capas, UnMiembroInvalidoDevuelveLosDefectos) {
  poner("context.json", R"({"theme_variant": "light"})");
  poner("config.json", R"({"lang": null})");
  pruebas::mavu::CapturaDeAvisos avisos;
  EXPECT_EQ(MavuConfig::load(), MavuConfig{});
  EXPECT_TRUE(avisos.eventos().empty());
  EXPECT_EQ(efectiva_hasta(std::nullopt)["lang"], nullptr);
  poner("config.json", R"({"agente": 5})");
  EXPECT_EQ(MavuConfig::load(), MavuConfig{});
}

TEST_F(Capas, ArchivoQueNoParseaSeSaltaConUnAviso) {
  poner("config.json", "{");
  poner("credenciales.json", R"({"ai": {"llm": {"api_key": "k"}}})");
  poner("context.json", R"({"lang": "fr"})");
  pruebas::mavu::CapturaDeAvisos avisos;
  auto c = MavuConfig::load();
  EXPECT_EQ(c.ai.llm.api_key, "k");
  EXPECT_EQ(c.lang, "fr");
  auto ev = avisos.eventos();
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].nivel, registro::Nivel::Warn);
  EXPECT_EQ(ev[0].target, "mavu_config");
  EXPECT_EQ(ev[0].mensaje, "mavu-config: parse failed");
  ASSERT_NE(ev[0].campo("path"), nullptr);
  EXPECT_EQ(*ev[0].campo("path"), (mavu_ / "config.json").string());
  ASSERT_NE(ev[0].campo("error"), nullptr);
  EXPECT_FALSE(ev[0].campo("error")->empty());
}

TEST_F(Capas, ArchivoQueNoSeLeeSeSaltaConUnAviso) {
  fs::create_directories(mavu_ / "config.json");
  poner("context.json", R"({"lang": "fr"})");
  pruebas::mavu::CapturaDeAvisos avisos;
  EXPECT_EQ(MavuConfig::load().lang, "fr");
  EXPECT_EQ(MavuConfig::load_layer(Capa::Usuario), std::nullopt);
  auto ev = avisos.eventos();
  ASSERT_EQ(ev.size(), 2u);
  for (const auto& e : ev) {
    EXPECT_EQ(e.mensaje, "mavu-config: read failed");
    EXPECT_EQ(*e.campo("path"), (mavu_ / "config.json").string());
    EXPECT_NE(e.campo("error"), nullptr);
  }
}

TEST_F(Capas, ClaveRepetida) {
  poner("config.json", R"({"lang": "a", "lang": "b"})");
  pruebas::mavu::CapturaDeAvisos avisos;
  EXPECT_EQ(MavuConfig::load().lang, "b");
  EXPECT_TRUE(avisos.eventos().empty());
  EXPECT_EQ(MavuConfig::load_layer(Capa::Usuario), std::nullopt);
  auto ev = avisos.eventos();
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].mensaje, "mavu-config: parse failed");
  EXPECT_EQ(*ev[0].campo("path"), (mavu_ / "config.json").string());
  EXPECT_EQ(*ev[0].campo("error"), "duplicate field `lang`");
}

TEST_F(Capas, CapaLeidaSolaUsaLosFaltantes) {
  poner("config.json", R"({"lang": "en", "zz": {"q": 1}})");
  poner("credenciales.json", R"({"ai": {"llm": {"api_key": "k"}}})");
  auto c = MavuConfig::load();
  EXPECT_EQ(c.wallpaper_kind, "remoto");
  EXPECT_EQ(c.wallpaper_procedural, "fluido");
  EXPECT_EQ(c.ai.llm.backend, "deepseek");
  auto capa = MavuConfig::load_layer(Capa::Usuario);
  ASSERT_TRUE(capa);
  EXPECT_EQ(capa->lang, "en");
  EXPECT_EQ(capa->wallpaper_kind, "");
  EXPECT_EQ(capa->wallpaper_procedural, "");
  EXPECT_EQ(capa->ai.llm.backend, "");
  EXPECT_EQ(capa->ai.llm.api_key, "");  // the credentials file is not consulted
}

TEST_F(Capas, CapaQueNoEsObjetoReemplazaLoDeAbajo) {
  poner("config.json", R"(["dark"])");
  auto c = MavuConfig::load();
  EXPECT_EQ(c.theme_variant, "dark");
  EXPECT_EQ(c.wallpaper_kind, "");
  poner("context.json", R"({"lang": "fr"})");
  auto d = MavuConfig::load();
  EXPECT_EQ(d.lang, "fr");
  EXPECT_EQ(d.theme_variant, "nestral");
  EXPECT_EQ(d.wallpaper_kind, "");  // the defaults were replaced below the context
}

TEST_F(Capas, EfectivaHastaCadaCapa) {
  poner("config.json", R"({"lang": "user"})");
  poner("credenciales.json", R"({"ai": {"llm": {"api_key": "cred"}}})");
  poner("context.json", R"({"theme_variant": "ctx"})");
  const Valor defectos = a_valor(MavuConfig{});
  EXPECT_TRUE(igual_profundo(efectiva_hasta(Capa::Defaults), defectos));
  EXPECT_TRUE(igual_profundo(efectiva_hasta(Capa::Usuario), defectos));
  Valor hasta_contexto = efectiva_hasta(Capa::Contexto);
  EXPECT_EQ(hasta_contexto["lang"], "user");
  EXPECT_EQ(hasta_contexto["ai"]["llm"]["api_key"], "cred");
  EXPECT_EQ(hasta_contexto["theme_variant"], "nestral");
  Valor todo = efectiva_hasta(std::nullopt);
  EXPECT_EQ(todo["theme_variant"], "ctx");
  EXPECT_EQ(todo["ai"]["llm"]["api_key"], "cred");
}

TEST_F(Capas, DeCasa) {
  const fs::path casa = dir_.ruta() / "otra";
  EXPECT_EQ(MavuConfig::de_casa(casa), MavuConfig{});
  pruebas::mavu::escribir(casa / ".config" / "mavu" / "credenciales.json", R"({"lang": "cred"})");
  pruebas::mavu::escribir(casa / ".config" / "mavu" / "context.json", R"({"lang": "ctx"})");
  EXPECT_EQ(MavuConfig::de_casa(casa), MavuConfig{});
  pruebas::mavu::escribir(casa / ".config" / "mavu" / "config.json", R"({"lang": "en"})");
  auto c = MavuConfig::de_casa(casa);
  EXPECT_EQ(c.lang, "en");
  EXPECT_EQ(c.wallpaper_kind, "");
  pruebas::mavu::escribir(casa / ".config" / "mavu" / "config.json", R"({"lang": 5})");
  EXPECT_EQ(MavuConfig::de_casa(casa), MavuConfig{});
}

TEST(CapasSinCasa, NingunDirectorio) {
  pruebas::mavu::EntornoTemporal home("HOME", std::nullopt);
  pruebas::mavu::EntornoTemporal xdg("XDG_CONFIG_HOME", "/tmp/no-usado");
  pruebas::mavu::CapturaDeAvisos avisos;
  EXPECT_EQ(config_dir(), std::nullopt);
  EXPECT_EQ(user_config_path(), std::nullopt);
  EXPECT_EQ(credentials_path(), std::nullopt);
  EXPECT_EQ(MavuConfig::path_for(Capa::Contexto), std::nullopt);
  EXPECT_EQ(MavuConfig::load(), MavuConfig{});
  EXPECT_EQ(MavuConfig::load_layer(Capa::Usuario), std::nullopt);
  EXPECT_TRUE(avisos.eventos().empty());
}

TEST(Merge, ReglasDeMezcla) {
  struct Caso {
    const char* base;
    const char* encima;
    const char* resultado;
  };
  const Caso casos[] = {
      {R"({"a": {"x": 1, "y": 2}})", R"({"a": {"y": 3, "z": 4}})", R"({"a":{"x":1,"y":3,"z":4}})"},
      {R"({"a": [1, 2, 3]})", R"({"a": [9]})", R"({"a":[9]})"},
      {R"({"a": {"x": 1}})", R"({"a": null})", R"({"a":null})"},
      {R"({"a": 1})", R"({"a": {"x": 1}})", R"({"a":{"x":1}})"},
      {R"({"a": 1})", R"([1])", R"([1])"},
      {R"([1])", R"({"a": 1})", R"({"a":1})"},
      {R"({"a": 1, "b": 2})", R"({})", R"({"a":1,"b":2})"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.base);
    Valor b = parse_valor(c.base).value();
    merge_json(b, parse_valor(c.encima).value());
    EXPECT_EQ(b.dump(), c.resultado);
  }
}

TEST(Directorios, ReglasXdg) {
  pruebas::mavu::EntornoTemporal home("HOME", "/casa/u");
  {
    pruebas::mavu::EntornoTemporal a("XDG_CONFIG_HOME", std::nullopt);
    pruebas::mavu::EntornoTemporal b("XDG_STATE_HOME", "relativo/no");
    pruebas::mavu::EntornoTemporal c("XDG_DATA_HOME", "/datos");
    auto d = dirs::de_proyecto("mavu");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->config, fs::path("/casa/u/.config/mavu"));
    EXPECT_EQ(d->estado, fs::path("/casa/u/.local/state/mavu"));
    EXPECT_EQ(d->datos_locales, fs::path("/datos/mavu"));
  }
  pruebas::mavu::EntornoTemporal vacio("HOME", "");
  EXPECT_EQ(dirs::de_proyecto("mavu").has_value(), false);
}

}  // namespace
