// Sparse save of a layer with its secrets split off.
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <future>
#include <map>
#include <thread>

#include <gtest/gtest.h>

#include "apoyo/apoyo.hpp"
#include "mavu_config/config.hpp"

using namespace mavu_config;
namespace fs = std::filesystem;

namespace {

Valor v(const char* texto) { return parse_valor(texto).value(); }

TEST(DiffSparse, Tabla) {
  struct Caso {
    const char* base;
    const char* actual;
    const char* diferencia;
  };
  const Caso casos[] = {
      {R"({"a": 1, "b": 2})", R"({"a": 1, "b": 2})", "{}"},
      {R"({"a": 1, "b": 2})", R"({"a": 1, "b": 3})", R"({"b":3})"},
      {R"({"a": 24.0})", R"({"a": 24})", R"({"a":24})"},
      {R"({"a": 24})", R"({"a": 24.0})", R"({"a":24.0})"},
      {R"({"a": [1, 2, 3]})", R"({"a": [1, 2, 4]})", R"({"a":[1,2,4]})"},
      {R"({"a": {"x": 1, "y": 2}})", R"({"a": {"x": 1}})", "{}"},
      {R"({"a": {"x": 1}})", R"({"a": {"x": 1}, "n": {}})", R"({"n":{}})"},
      {R"({"a": {"x": 1}})", R"({"a": {}})", "{}"},
      {R"({"a": {"x": {"y": 1, "z": 2}}})", R"({"a": {"x": {"y": 1, "z": 3}}})", R"({"a":{"x":{"z":3}}})"},
      {R"({"a": 1})", R"({"a": {"x": 1}})", R"({"a":{"x":1}})"},
      {R"({"a": null})", R"({"a": null})", "{}"},
      {"5", "5", "{}"},
      {"5", "[5]", "[5]"},
      {R"({"a": "x"})", R"({"b": "x"})", R"({"b":"x"})"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.base) + " → " + c.actual);
    EXPECT_EQ(diff_sparse(v(c.base), v(c.actual)).dump(), c.diferencia);
  }
}

TEST(ExtraerSecretos, Tabla) {
  struct Caso {
    const char* valor;
    const char* queda;
    const char* secretos;
  };
  const Caso casos[] = {
      {R"({"ai": {"llm": {"api_key": "k", "model": "m"}}})", R"({"ai":{"llm":{"model":"m"}}})",
       R"({"ai":{"llm":{"api_key":"k"}}})"},
      {R"({"ai": {"llm": {"api_key": "k"}}, "lang": "x"})", R"({"lang":"x"})", R"({"ai":{"llm":{"api_key":"k"}}})"},
      {R"({"token": {"a": 1}, "secret": 1, "password": null, "passphrase": [], "Token": 2})", R"({"Token":2})",
       R"({"passphrase":[],"password":null,"secret":1,"token":{"a":1}})"},
      {R"({"ias": [{"api_key": "k"}]})", R"({"ias":[{"api_key":"k"}]})", "{}"},
      {R"({"vacio": {}, "x": 1})", R"({"x":1})", "{}"},
      {"[1]", "[1]", "{}"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.valor);
    Valor x = v(c.valor);
    Valor s = extraer_secretos(x);
    EXPECT_EQ(x.dump(), c.queda);
    EXPECT_EQ(s.dump(), c.secretos);
  }
}

class Guardar : public pruebas::mavu::ConConfigTemporal {
 protected:

  void poner(const std::string& nombre, const std::string& texto) { pruebas::mavu::escribir(mavu_ / nombre, texto); }
  std::optional<std::string> contenido(const std::string& nombre) {
    if (!fs::exists(mavu_ / nombre)) return std::nullopt;
    return pruebas::mavu::leer(mavu_ / nombre);
  }
  unsigned modo(const std::string& nombre) {
    struct stat st {};
    if (::stat((mavu_ / nombre).c_str(), &st) != 0) return 0;
    return st.st_mode & 0777;
  }
};

using Archivos = std::map<std::string, std::optional<std::string>>;

TEST_F(Guardar, TablaDeCambios) {
  struct Caso {
    const char* nombre;
    Archivos antes;
    std::function<void(MavuConfig&)> cambio;
    Capa capa;
    Archivos despues;  // nullopt: the file must not exist
  };
  const std::string API = "{\n  \"ai\": {\n    \"llm\": {\n      \"api_key\": \"k\"\n    }\n  }\n}";
  const std::vector<Caso> casos = {
      {"defectos en la capa de usuario", {{"credenciales.json", R"({"ai": {"llm": {"api_key": "viejo"}}})"}},
       [](MavuConfig& c) { c = MavuConfig{}; }, Capa::Usuario,
       {{"config.json", "{}"}, {"credenciales.json", std::nullopt}}},
      {"un solo miembro", {}, [](MavuConfig& c) { c.theme_variant = "dark"; }, Capa::Usuario,
       {{"config.json", "{\n  \"theme_variant\": \"dark\"\n}"}, {"credenciales.json", std::nullopt}}},
      {"secreto a credenciales", {}, [](MavuConfig& c) { c.ai.llm.api_key = "k"; }, Capa::Usuario,
       {{"config.json", "{}"}, {"credenciales.json", API}}},
      {"secreto y modelo", {},
       [](MavuConfig& c) {
         c.ai.llm.api_key = "k";
         c.ai.llm.model = "m";
       },
       Capa::Usuario,
       {{"config.json", "{\n  \"ai\": {\n    \"llm\": {\n      \"model\": \"m\"\n    }\n  }\n}"},
        {"credenciales.json", API}}},
      {"secreto en contexto queda en línea",
       {{"config.json", R"({"lang": "en"})"}, {"credenciales.json", R"({"ai": {"llm": {"api_key": "u"}}})"}},
       [](MavuConfig& c) { c.ai.llm.api_key = "k"; }, Capa::Contexto,
       {{"context.json", API},
        {"credenciales.json", R"({"ai": {"llm": {"api_key": "u"}}})"},
        {"config.json", R"({"lang": "en"})"}}},
      {"un color cambiado escribe la lista entera", {}, [](MavuConfig& c) { c.accents[2] = "#000000"; },
       Capa::Usuario,
       {{"config.json",
         "{\n  \"accents\": [\n    \"#6E8CDC\",\n    \"#B9C9E8\",\n    \"#000000\",\n    \"#E89B6E\",\n"
         "    \"#8FB58C\"\n  ]\n}"}}},
      {"api_key dentro de ias se queda", {},
       [](MavuConfig& c) { c.ai.ias = {{"X", {"", "", "k", "", ""}}}; }, Capa::Usuario,
       {{"config.json",
         "{\n  \"ai\": {\n    \"ias\": [\n      {\n        \"alcance\": \"\",\n        \"api_key\": \"k\",\n"
         "        \"backend\": \"\",\n        \"endpoint\": \"\",\n        \"model\": \"\",\n"
         "        \"nombre\": \"X\"\n      }\n    ]\n  }\n}"},
        {"credenciales.json", std::nullopt}}},
      {"paleta vaciada no se escribe", {{"config.json", R"({"palette": {"accent": "#fff"}})"}},
       [](MavuConfig& c) { c.palette.clear(); }, Capa::Contexto, {{"context.json", "{}"}}},
      {"24 frente a 24.0", {{"config.json", R"({"theme_drift_hours": 24.0})"}}, [](MavuConfig&) {}, Capa::Contexto,
       {{"context.json", "{\n  \"theme_drift_hours\": 24\n}"}, {"config.json", R"({"theme_drift_hours": 24.0})"}}},
      {"claves ordenadas en todo nivel", {},
       [](MavuConfig& c) {
         c.lang = "en";
         c.accent = "pelun";
         c.ai.voz.wake = true;
         c.ai.semantic.dim = 3;
       },
       Capa::Usuario,
       {{"config.json",
         "{\n  \"accent\": \"pelun\",\n  \"ai\": {\n    \"semantic\": {\n      \"dim\": 3\n    },\n"
         "    \"voz\": {\n      \"wake\": true\n    }\n  },\n  \"lang\": \"en\"\n}"}}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    std::error_code e;
    fs::remove_all(mavu_, e);
    for (const auto& [nombre, texto] : c.antes) poner(nombre, *texto);
    MavuConfig registro = MavuConfig::load();
    c.cambio(registro);
    auto r = registro.save_to(c.capa);
    ASSERT_TRUE(r) << texto(r.error());
    EXPECT_EQ(*r, mavu_ / (c.capa == Capa::Usuario ? "config.json" : "context.json"));
    for (const auto& [nombre, esperado] : c.despues) {
      SCOPED_TRACE(nombre);
      EXPECT_EQ(contenido(nombre), esperado);
    }
    EXPECT_EQ(pruebas::mavu::temporales(mavu_), std::vector<std::string>{});
  }
}

TEST_F(Guardar, VueltaPorLaCarga) {
  poner("config.json", R"({"palette": {"accent": "#fff"}})");
  MavuConfig c = MavuConfig::load();
  c.palette.clear();
  c.ai.llm.api_key = "k";
  ASSERT_TRUE(c.save_to(Capa::Contexto));
  MavuConfig leido = MavuConfig::load();
  EXPECT_EQ(leido.palette.at("accent"), "#fff");  // the lower layer's member is back
  EXPECT_EQ(leido.ai.llm.api_key, "k");

  MavuConfig u = MavuConfig::load();
  u.theme_variant = "aurora";
  u.ai.llm.model = "m";
  ASSERT_TRUE(u.save());
  EXPECT_EQ(MavuConfig::load().theme_variant, "aurora");
}

TEST_F(Guardar, ModoDelDuenoYTemporalViejo) {
  poner("config.json.tmp", "viejo");
  ::chmod((mavu_ / "config.json.tmp").c_str(), 0666);
  poner("credenciales.json.tmp", "viejo");
  ::chmod((mavu_ / "credenciales.json.tmp").c_str(), 0644);
  MavuConfig c;
  c.ai.llm.api_key = "k";
  ASSERT_TRUE(c.save());
  EXPECT_EQ(modo("config.json"), 0600u);
  EXPECT_EQ(modo("credenciales.json"), 0600u);
  EXPECT_EQ(contenido("config.json"), "{}");
  EXPECT_EQ(pruebas::mavu::temporales(mavu_), std::vector<std::string>{});  // the stale ones cleared
  ASSERT_TRUE(c.save_to(Capa::Contexto));
  EXPECT_EQ(modo("context.json"), 0600u);
}

TEST_F(Guardar, DefaultsSeRehusa) {
  auto r = MavuConfig{}.save_to(Capa::Defaults);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().tipo, ConfigError::Tipo::NoConfigDir);
  EXPECT_FALSE(fs::exists(mavu_));
}

TEST_F(Guardar, SinCasaNoHayDirectorio) {
  pruebas::mavu::EntornoTemporal sin("HOME", std::nullopt);
  auto r = MavuConfig{}.save();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), ConfigError::NoConfigDir());
}

TEST_F(Guardar, CredencialesAusentesNoEsError) {
  ASSERT_TRUE(MavuConfig{}.save());
  EXPECT_EQ(contenido("config.json"), "{}");
  EXPECT_EQ(contenido("credenciales.json"), std::nullopt);
}

TEST_F(Guardar, ArchivoIlegibleSeGuardaComoBak) {
  poner("config.json", "{");
  MavuConfig c = MavuConfig::load();
  c.lang = "en";
  ASSERT_TRUE(c.save());
  EXPECT_EQ(contenido("config.json.bak"), "{");
  EXPECT_EQ(contenido("config.json"), "{\n  \"lang\": \"en\"\n}");
}

TEST_F(Guardar, CredencialesIlegiblesNoSeBorran) {
  poner("credenciales.json", R"({"ai": {"llm": {"api_key": )");
  ASSERT_TRUE(MavuConfig::load().save());
  EXPECT_EQ(contenido("credenciales.json"), std::nullopt);
  EXPECT_EQ(contenido("credenciales.json.bak"), R"({"ai": {"llm": {"api_key": )");
}

TEST_F(Guardar, RegistroDeRepuestoNoSeGuardaEncima) {
  // The context layer makes every load fall back to the defaults: no save
  // may then touch a file that reads, neither by setting it aside nor by
  // writing over it, however often it is tried.
  const Archivos antes = {{"context.json", R"({"lang": null})"},
                          {"config.json", R"({"theme_variant": "dark"})"},
                          {"credenciales.json", R"({"ai": {"llm": {"api_key": "k"}}})"}};
  for (const auto& [nombre, texto] : antes) poner(nombre, *texto);
  MavuConfig c = MavuConfig::load();
  EXPECT_EQ(c, MavuConfig{});
  for (Capa capa : {Capa::Usuario, Capa::Usuario, Capa::Contexto}) {
    auto r = c.save_to(capa);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().tipo, ConfigError::Tipo::Json);
    EXPECT_EQ(texto(r.error()), "json: las capas guardadas no forman un registro válido (invalid type: null, expected "
                                "a string); " +
                                    (mavu_ / (capa == Capa::Usuario ? "config.json" : "context.json")).string() +
                                    " se lee y no se guarda encima");
  }
  std::vector<std::string> nombres;
  for (const auto& e : fs::directory_iterator(mavu_)) nombres.push_back(e.path().filename().string());
  std::sort(nombres.begin(), nombres.end());
  EXPECT_EQ(nombres, (std::vector<std::string>{"config.json", "context.json", "credenciales.json"}));
  for (const auto& [nombre, texto] : antes) EXPECT_EQ(contenido(nombre), texto) << nombre;
}

TEST_F(Guardar, RegistroDeRepuestoVaDondeNadaSePierde) {
  // No "config.json" to lose: the save goes ahead, and the credentials file,
  // which the record knows nothing of, is neither replaced nor deleted.
  poner("context.json", R"({"lang": null})");
  poner("credenciales.json", R"({"ai": {"llm": {"api_key": "k"}}})");
  MavuConfig c = MavuConfig::load();
  c.theme_variant = "dark";
  ASSERT_TRUE(c.save());
  EXPECT_EQ(contenido("config.json"), "{\n  \"theme_variant\": \"dark\"\n}");
  EXPECT_EQ(contenido("credenciales.json"), R"({"ai": {"llm": {"api_key": "k"}}})");
  c.ai.llm.api_key = "otra";
  auto r = c.save();
  ASSERT_FALSE(r);
  EXPECT_EQ(texto(r.error()), "json: las capas guardadas no forman un registro válido (invalid type: null, expected "
                              "a string); " +
                                  (mavu_ / "config.json").string() + " se lee y no se guarda encima");
  EXPECT_EQ(contenido("credenciales.json"), R"({"ai": {"llm": {"api_key": "k"}}})");
}

TEST_F(Guardar, UnRespaldoNuncaSePisa) {
  // Each unreadable file is set aside under the first free name:
  // "config.json.bak", then "config.json.bak.1", "config.json.bak.2", …
  poner("config.json.bak.2", "puesto a mano");
  const std::vector<std::pair<std::string, std::string>> rondas = {
      {"{", "config.json.bak"}, {"{{", "config.json.bak.1"}, {"[", "config.json.bak.3"}, {"nada", "config.json.bak.4"}};
  for (const auto& [roto, respaldo] : rondas) {
    SCOPED_TRACE(respaldo);
    poner("config.json", roto);
    MavuConfig c = MavuConfig::load();
    c.lang = "en";
    ASSERT_TRUE(c.save());
    EXPECT_EQ(contenido(respaldo), roto);
    EXPECT_EQ(contenido("config.json"), "{\n  \"lang\": \"en\"\n}");
  }
  EXPECT_EQ(contenido("config.json.bak"), "{");
  EXPECT_EQ(contenido("config.json.bak.1"), "{{");
  EXPECT_EQ(contenido("config.json.bak.2"), "puesto a mano");
  EXPECT_EQ(contenido("config.json.bak.5"), std::nullopt);
}

TEST_F(Guardar, CapaQueSeLeeNoSeAparta) {
  // JSON that parses but does not read as a record on its own: it is the
  // layer being saved, replaced as any other, never moved to a backup.
  poner("config.json", R"({"lang": null})");
  poner("context.json", R"({"lang": "fr"})");
  MavuConfig c = MavuConfig::load();
  EXPECT_EQ(c.lang, "fr");
  c.theme_variant = "dark";
  ASSERT_TRUE(c.save());
  EXPECT_EQ(contenido("config.json"), "{\n  \"lang\": \"fr\",\n  \"theme_variant\": \"dark\"\n}");
  EXPECT_FALSE(fs::exists(mavu_ / "config.json.bak"));
}

TEST_F(Guardar, FifoEnLugarDeLaCapa) {
  // Opening a FIFO for reading waits for a writer: the load must not.
  fs::create_directories(mavu_);
  ASSERT_EQ(::mkfifo((mavu_ / "config.json").c_str(), 0600), 0);
  poner("context.json", R"({"lang": "fr"})");
  pruebas::mavu::CapturaDeAvisos avisos;
  auto hecho = std::make_shared<std::promise<std::string>>();
  auto futuro = hecho->get_future();
  std::thread([hecho] { hecho->set_value(MavuConfig::load().lang); }).detach();
  ASSERT_EQ(futuro.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "load() hangs on a FIFO";
  EXPECT_EQ(futuro.get(), "fr");
  EXPECT_EQ(MavuConfig::load_layer(Capa::Usuario), std::nullopt);
  auto ev = avisos.eventos();
  ASSERT_EQ(ev.size(), 2u);
  for (const auto& e : ev) {
    EXPECT_EQ(e.mensaje, "mavu-config: read failed");
    EXPECT_EQ(*e.campo("path"), (mavu_ / "config.json").string());
    EXPECT_EQ(*e.campo("error"), "no es un archivo regular");
  }
  // A save sets the FIFO aside like any file that cannot be read.
  MavuConfig c = MavuConfig::load();
  c.theme_variant = "dark";
  ASSERT_TRUE(c.save());
  EXPECT_TRUE(fs::is_fifo(mavu_ / "config.json.bak"));
  EXPECT_EQ(contenido("config.json"), "{\n  \"lang\": \"fr\",\n  \"theme_variant\": \"dark\"\n}");
}

TEST_F(Guardar, NoSeEscribeATravesDeUnEnlace) {
  // Replacing the link would leave the old key in its target; the save is
  // refused and every file stays as it was.
  struct Caso {
    const char* enlace;
    std::function<void(MavuConfig&)> cambio;
  };
  const std::vector<Caso> casos = {
      {"credenciales.json", [](MavuConfig& c) { c.ai.llm.api_key = "nueva"; }},
      {"credenciales.json", [](MavuConfig& c) { c.ai.llm.api_key.clear(); }},  // would delete it
      {"config.json", [](MavuConfig& c) { c.ai.llm.api_key = "nueva"; }},
  };
  const fs::path afuera = dir_.ruta() / "afuera.json";
  for (const auto& c : casos) {
    SCOPED_TRACE(c.enlace);
    std::error_code e;
    fs::remove_all(mavu_, e);
    poner("config.json", R"({"lang": "en"})");
    poner("credenciales.json", R"({"ai": {"llm": {"api_key": "vieja"}}})");
    pruebas::mavu::escribir(afuera, pruebas::mavu::leer(mavu_ / c.enlace));
    fs::remove(mavu_ / c.enlace);
    fs::create_symlink(afuera, mavu_ / c.enlace);
    MavuConfig registro = MavuConfig::load();
    EXPECT_EQ(registro.ai.llm.api_key, "vieja");  // read through the link
    c.cambio(registro);
    auto r = registro.save();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().tipo, ConfigError::Tipo::Io);
    EXPECT_EQ(r.error().codigo, std::make_error_code(std::errc::too_many_symbolic_link_levels));
    EXPECT_EQ(texto(r.error()),
              "io: " + (mavu_ / c.enlace).string() + " es un enlace simbólico: no se escribe a través de él");
    EXPECT_TRUE(fs::is_symlink(mavu_ / c.enlace));
    EXPECT_EQ(contenido("config.json"), R"({"lang": "en"})");
    EXPECT_EQ(contenido("credenciales.json"), R"({"ai": {"llm": {"api_key": "vieja"}}})");
    EXPECT_EQ(pruebas::mavu::temporales(mavu_), std::vector<std::string>{});
  }
}

TEST(ErrorDeConfig, Textos) {
  EXPECT_EQ(texto(ConfigError::Io(std::make_error_code(std::errc::no_such_file_or_directory), "x")), "io: x");
  EXPECT_EQ(texto(ConfigError::Json("malo")), "json: malo");
  EXPECT_EQ(texto(ConfigError::Watcher("malo")), "watcher: malo");
  EXPECT_FALSE(texto(ConfigError::NoConfigDir()).empty());
}

}  // namespace
