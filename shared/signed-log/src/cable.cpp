#include "signed_log/cable.hpp"

#include <fmt/format.h>
#include <format/campo.hpp>

namespace fork_proof::cable {

namespace compacto = ::format::compacto;
using compacto::Escritor;
using compacto::Lector;
using ErrorC = compacto::Error;

namespace {

ErrorCable de_error(ErrorC e) { return ErrorCable{std::string(compacto::texto(e))}; }

template <class T>
Resultado<T> decodificar_registro(std::span<const uint8_t> datos) {
  Lector r(datos);
  auto v = T::decodificar(r);
  if (!v) return std::unexpected(de_error(v.error()));
  return std::move(*v);
}

// ---- checkpoint ----

void escribir_checkpoint(Escritor& w, const testigo::Checkpoint& c) {
  w.fijo(c.clave);
  w.u64(c.longitud);
  w.fijo(c.cabeza);
}

std::expected<testigo::Checkpoint, ErrorC> leer_checkpoint(Lector& r) {
  FORMAT_LEER(k, r.fijo<32>());
  FORMAT_LEER(n, r.u64());
  FORMAT_LEER(h, r.fijo<32>());
  return testigo::Checkpoint{*k, *n, *h};
}

// ---- verdicts ----

void escribir_veredicto_wire(Escritor& w, const VeredictoWire& v) {
  w.variante(uint32_t(v.index()));
  if (auto* e = std::get_if<veredicto_wire::Extendido>(&v)) w.u64(e->nuevas);
}

std::expected<VeredictoWire, ErrorC> leer_veredicto_wire(Lector& r) {
  FORMAT_LEER(i, r.variante(5));
  switch (*i) {
    case 0: return veredicto_wire::Nuevo{};
    case 1: return veredicto_wire::NoMasLargo{};
    case 2: {
      FORMAT_LEER(n, r.u64());
      return veredicto_wire::Extendido{*n};
    }
    case 3: return veredicto_wire::Fork{};
    default: return veredicto_wire::Invalido{};
  }
}

void escribir_veredicto_sello(Escritor& w, const testigo::VeredictoSello& v) {
  namespace vs = testigo::veredicto_sello;
  w.variante(uint32_t(v.index()));
  if (auto* a = std::get_if<vs::Avanza>(&v)) w.u64(a->gasto);
  if (auto* r = std::get_if<vs::Retrocede>(&v)) {
    w.u64(r->antes);
    w.u64(r->despues);
  }
  if (auto* s = std::get_if<vs::AvanzaSinEslabon>(&v)) w.u64(s->gasto);
}

std::expected<testigo::VeredictoSello, ErrorC> leer_veredicto_sello(Lector& r) {
  namespace vs = testigo::veredicto_sello;
  FORMAT_LEER(i, r.variante(7));
  switch (*i) {
    case 0: return vs::Primero{};
    case 1: return vs::Igual{};
    case 2: {
      FORMAT_LEER(g, r.u64());
      return vs::Avanza{*g};
    }
    case 3: {
      FORMAT_LEER(a, r.u64());
      FORMAT_LEER(d, r.u64());
      return vs::Retrocede{*a, *d};
    }
    case 4: return vs::Contradice{};
    case 5: return vs::Invalido{};
    default: {
      FORMAT_LEER(g, r.u64());
      return vs::AvanzaSinEslabon{*g};
    }
  }
}

}  // namespace

std::string ErrorCable::mostrar() const {
  return fmt::format("codificacion o decodificacion de cable fallida: {}", texto);
}

// ---- EntradaMirror ----

EntradaMirror EntradaMirror::de_entrada(const EntradaFirmada& e) {
  return EntradaMirror{e.indice, e.previo, e.carga, Bytes(e.firma.begin(), e.firma.end())};
}

Resultado<EntradaFirmada> EntradaMirror::a_entrada() && {
  if (firma.size() != 64) return std::unexpected(ErrorCable{"firma no es de 64 bytes"});
  EntradaFirmada e{indice, previo, std::move(carga), {}};
  std::copy(firma.begin(), firma.end(), e.firma.begin());
  return e;
}

void EntradaMirror::codificar(Escritor& w) const {
  w.u64(indice);
  w.fijo(previo);
  w.bytes(carga);
  w.bytes(firma);
}

std::expected<EntradaMirror, ErrorC> EntradaMirror::decodificar(Lector& r) {
  FORMAT_LEER(i, r.u64());
  FORMAT_LEER(p, r.fijo<32>());
  FORMAT_LEER(c, r.bytes());
  FORMAT_LEER(f, r.bytes());
  return EntradaMirror{*i, *p, std::move(*c), std::move(*f)};
}

Bytes EntradaMirror::a_bytes() const { return compacto::codificar(*this); }

Resultado<EntradaMirror> EntradaMirror::desde_bytes(std::span<const uint8_t> d) {
  return decodificar_registro<EntradaMirror>(d);
}

// ---- LogMirror ----

LogMirror LogMirror::de(const LogFirmado& log) {
  LogMirror m{log.clave, {}};
  m.entradas.reserve(log.entradas.size());
  for (const auto& e : log.entradas) m.entradas.push_back(EntradaMirror::de_entrada(e));
  return m;
}

Resultado<LogFirmado> LogMirror::a_log() && {
  LogFirmado log{clave, {}};
  log.entradas.reserve(entradas.size());
  for (auto& m : entradas) {
    auto e = std::move(m).a_entrada();
    if (!e) return std::unexpected(e.error());
    log.entradas.push_back(std::move(*e));
  }
  return log;
}

void LogMirror::codificar(Escritor& w) const {
  w.fijo(clave);
  compacto::escribir(w, entradas);
}

std::expected<LogMirror, ErrorC> LogMirror::decodificar(Lector& r) {
  FORMAT_LEER(k, r.fijo<32>());
  FORMAT_LEER(es, compacto::leer<std::vector<EntradaMirror>>(r));
  return LogMirror{*k, std::move(*es)};
}

Bytes LogMirror::a_bytes() const { return compacto::codificar(*this); }

Resultado<LogMirror> LogMirror::desde_bytes(std::span<const uint8_t> d) {
  return decodificar_registro<LogMirror>(d);
}

// ---- PruebaMirror ----

PruebaMirror PruebaMirror::de(const ForkProof& p) {
  return PruebaMirror{p.clave, p.indice, p.previo, EntradaMirror::de_entrada(p.a),
                      EntradaMirror::de_entrada(p.b)};
}

Resultado<ForkProof> PruebaMirror::a_prueba() && {
  auto ea = std::move(a).a_entrada();
  if (!ea) return std::unexpected(ea.error());
  auto eb = std::move(b).a_entrada();
  if (!eb) return std::unexpected(eb.error());
  return ForkProof{clave, indice, previo, std::move(*ea), std::move(*eb)};
}

void PruebaMirror::codificar(Escritor& w) const {
  w.fijo(clave);
  w.u64(indice);
  w.fijo(previo);
  a.codificar(w);
  b.codificar(w);
}

std::expected<PruebaMirror, ErrorC> PruebaMirror::decodificar(Lector& r) {
  FORMAT_LEER(k, r.fijo<32>());
  FORMAT_LEER(i, r.u64());
  FORMAT_LEER(p, r.fijo<32>());
  FORMAT_LEER(ea, EntradaMirror::decodificar(r));
  FORMAT_LEER(eb, EntradaMirror::decodificar(r));
  return PruebaMirror{*k, *i, *p, std::move(*ea), std::move(*eb)};
}

Bytes PruebaMirror::a_bytes() const { return compacto::codificar(*this); }

Resultado<PruebaMirror> PruebaMirror::desde_bytes(std::span<const uint8_t> d) {
  return decodificar_registro<PruebaMirror>(d);
}

// ---- TestigoMirror ----

void TestigoMirror::codificar(Escritor& w) const {
  compacto::escribir(w, logs);
  compacto::escribir(w, sellos);
}

std::expected<TestigoMirror, ErrorC> TestigoMirror::decodificar(Lector& r) {
  FORMAT_LEER(ls, compacto::leer<std::vector<LogMirror>>(r));
  FORMAT_LEER(ss, compacto::leer<std::vector<SelloEpoca>>(r));
  return TestigoMirror{std::move(*ls), std::move(*ss)};
}

Bytes TestigoMirror::a_bytes() const { return compacto::codificar(*this); }

Resultado<TestigoMirror> TestigoMirror::desde_bytes(std::span<const uint8_t> d) {
  return decodificar_registro<TestigoMirror>(d);
}

// ---- Peticion ----

Resultado<Peticion> Peticion::publicar(const LogFirmado& log) {
  auto b = exportar_log(log);
  if (!b) return std::unexpected(b.error());
  return Peticion{peticion::PublicarLog{std::move(*b)}};
}

void Peticion::codificar(Escritor& w) const {
  w.variante(uint32_t(valor.index()));
  std::visit(
      [&](const auto& p) {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, peticion::PublicarLog>) w.bytes(p.log);
        else if constexpr (std::is_same_v<P, peticion::PublicarSello>) p.sello.codificar(w);
        else w.fijo(p.clave);
      },
      valor);
}

std::expected<Peticion, ErrorC> Peticion::decodificar(Lector& r) {
  FORMAT_LEER(i, r.variante(5));
  switch (*i) {
    case 0: {
      FORMAT_LEER(b, r.bytes());
      return Peticion{peticion::PublicarLog{std::move(*b)}};
    }
    case 3: {
      FORMAT_LEER(s, SelloEpoca::decodificar(r));
      return Peticion{peticion::PublicarSello{*s}};
    }
    default: {
      FORMAT_LEER(k, r.fijo<32>());
      if (*i == 1) return Peticion{peticion::PedirCheckpoint{*k}};
      if (*i == 2) return Peticion{peticion::PedirPrueba{*k}};
      return Peticion{peticion::PedirSello{*k}};
    }
  }
}

Resultado<Bytes> Peticion::a_bytes() const { return compacto::codificar(*this); }

Resultado<Peticion> Peticion::desde_bytes(std::span<const uint8_t> d) {
  return decodificar_registro<Peticion>(d);
}

// ---- Respuesta ----

void Respuesta::codificar(Escritor& w) const {
  w.variante(uint32_t(valor.index()));
  std::visit(
      [&](const auto& p) {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, respuesta::VeredictoLog>) {
          escribir_veredicto_wire(w, p.veredicto);
        } else if constexpr (std::is_same_v<P, respuesta::Checkpoint>) {
          w.opcion(p.checkpoint.has_value());
          if (p.checkpoint) escribir_checkpoint(w, *p.checkpoint);
        } else if constexpr (std::is_same_v<P, respuesta::Prueba>) {
          compacto::escribir(w, p.prueba);
        } else if constexpr (std::is_same_v<P, respuesta::VeredictoSello>) {
          escribir_veredicto_sello(w, p.veredicto);
        } else if constexpr (std::is_same_v<P, respuesta::Sello>) {
          compacto::escribir(w, p.sello);
        } else {
          w.texto(p.texto);
        }
      },
      valor);
}

std::expected<Respuesta, ErrorC> Respuesta::decodificar(Lector& r) {
  FORMAT_LEER(i, r.variante(6));
  switch (*i) {
    case 0: {
      FORMAT_LEER(v, leer_veredicto_wire(r));
      return Respuesta{respuesta::VeredictoLog{*v}};
    }
    case 1: {
      FORMAT_LEER(hay, r.opcion());
      if (!*hay) return Respuesta{respuesta::Checkpoint{}};
      FORMAT_LEER(c, leer_checkpoint(r));
      return Respuesta{respuesta::Checkpoint{*c}};
    }
    case 2: {
      FORMAT_LEER(p, compacto::leer<std::optional<Bytes>>(r));
      return Respuesta{respuesta::Prueba{std::move(*p)}};
    }
    case 3: {
      FORMAT_LEER(v, leer_veredicto_sello(r));
      return Respuesta{respuesta::VeredictoSello{*v}};
    }
    case 4: {
      FORMAT_LEER(s, compacto::leer<std::optional<SelloEpoca>>(r));
      return Respuesta{respuesta::Sello{*s}};
    }
    default: {
      FORMAT_LEER(t, r.texto());
      return Respuesta{respuesta::Error{std::move(*t)}};
    }
  }
}

Resultado<Bytes> Respuesta::a_bytes() const { return compacto::codificar(*this); }

Resultado<Respuesta> Respuesta::desde_bytes(std::span<const uint8_t> d) {
  return decodificar_registro<Respuesta>(d);
}

// ---- byte forms ----

Resultado<Bytes> exportar_log(const LogFirmado& log) { return LogMirror::de(log).a_bytes(); }

Resultado<LogFirmado> importar_log(std::span<const uint8_t> datos) {
  auto m = LogMirror::desde_bytes(datos);
  if (!m) return std::unexpected(m.error());
  return std::move(*m).a_log();
}

Resultado<Bytes> exportar_prueba(const ForkProof& prueba) {
  return PruebaMirror::de(prueba).a_bytes();
}

Resultado<ForkProof> importar_prueba(std::span<const uint8_t> datos) {
  auto m = PruebaMirror::desde_bytes(datos);
  if (!m) return std::unexpected(m.error());
  return std::move(*m).a_prueba();
}

namespace {

TestigoMirror espejo_de(const testigo::Testigo& t) {
  TestigoMirror m;
  for (const auto& [clave, log] : t.logs()) m.logs.push_back(LogMirror::de(log));
  for (const auto& [clave, sello] : t.sellos()) m.sellos.push_back(sello);
  return m;
}

// The witness form with what follows it: reading stops after the witness
// so the caller can go on from `posicion`.
struct Leido {
  testigo::Testigo testigo;
  size_t posicion = 0;
  bool forma_actual = false;
};

Resultado<Leido> leer_testigo(std::span<const uint8_t> datos) {
  std::vector<LogMirror> logs;
  std::vector<SelloEpoca> sellos;
  Leido leido;
  Lector r(datos);
  auto actual = TestigoMirror::decodificar(r);
  if (actual) {
    logs = std::move(actual->logs);
    sellos = std::move(actual->sellos);
    leido.posicion = r.posicion();
    leido.forma_actual = true;
  } else {
    Lector r2(datos);
    auto antigua = compacto::leer<std::vector<LogMirror>>(r2);
    if (!antigua) return std::unexpected(de_error(actual.error()));
    logs = std::move(*antigua);
    leido.posicion = r2.posicion();
  }
  for (auto& m : logs) {
    auto log = std::move(m).a_log();
    if (!log) return std::unexpected(log.error());
    leido.testigo.observar_log(*log);
  }
  for (const auto& s : sellos) leido.testigo.observar_sello(s);
  return leido;
}

}  // namespace

Resultado<Bytes> exportar_testigo(const testigo::Testigo& t) { return espejo_de(t).a_bytes(); }

Resultado<testigo::Testigo> importar_testigo(std::span<const uint8_t> datos) {
  auto l = leer_testigo(datos);
  if (!l) return std::unexpected(l.error());
  return std::move(l->testigo);
}

Resultado<Bytes> checkpoint_a_bytes(const testigo::Checkpoint& c) {
  Escritor w;
  escribir_checkpoint(w, c);
  return w.tomar();
}

Resultado<testigo::Checkpoint> checkpoint_desde_bytes(std::span<const uint8_t> datos) {
  Lector r(datos);
  auto c = leer_checkpoint(r);
  if (!c) return std::unexpected(de_error(c.error()));
  return *c;
}

// ---- handler ----

Respuesta Servidor::atender(Peticion peticion) {
  return std::visit(
      [&](auto& p) -> Respuesta {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, peticion::PublicarLog>) {
          auto log = importar_log(p.log);
          if (!log)
            return Respuesta{respuesta::Error{fmt::format("log ilegible: {}", log.error().mostrar())}};
          auto v = testigo.observar_log(*log);
          VeredictoWire w = std::visit(
              [&](auto& x) -> VeredictoWire {
                using X = std::decay_t<decltype(x)>;
                namespace tv = testigo::veredicto;
                if constexpr (std::is_same_v<X, tv::Nuevo>) return veredicto_wire::Nuevo{};
                else if constexpr (std::is_same_v<X, tv::NoMasLargo>) return veredicto_wire::NoMasLargo{};
                else if constexpr (std::is_same_v<X, tv::Extendido>) return veredicto_wire::Extendido{x.nuevas};
                else if constexpr (std::is_same_v<X, tv::Fork>) {
                  pruebas.insert_or_assign(log->clave, std::move(x.prueba));
                  return veredicto_wire::Fork{};
                } else return veredicto_wire::Invalido{};
              },
              v);
          return Respuesta{respuesta::VeredictoLog{w}};
        } else if constexpr (std::is_same_v<P, peticion::PedirCheckpoint>) {
          return Respuesta{respuesta::Checkpoint{testigo.checkpoint(p.clave)}};
        } else if constexpr (std::is_same_v<P, peticion::PedirPrueba>) {
          auto it = pruebas.find(p.clave);
          if (it == pruebas.end()) return Respuesta{respuesta::Prueba{}};
          auto b = exportar_prueba(it->second);
          if (!b) return Respuesta{respuesta::Prueba{}};
          return Respuesta{respuesta::Prueba{std::move(*b)}};
        } else if constexpr (std::is_same_v<P, peticion::PublicarSello>) {
          return Respuesta{respuesta::VeredictoSello{testigo.observar_sello(p.sello)}};
        } else {
          const SelloEpoca* s = testigo.sello(p.clave);
          return Respuesta{respuesta::Sello{s ? std::optional<SelloEpoca>(*s) : std::nullopt}};
        }
      },
      peticion.valor);
}

Resultado<Bytes> exportar_servidor(const Servidor& s) {
  Escritor w;
  espejo_de(s.testigo).codificar(w);
  std::vector<PruebaMirror> pruebas;
  for (const auto& [clave, p] : s.pruebas) pruebas.push_back(PruebaMirror::de(p));
  compacto::escribir(w, pruebas);
  return w.tomar();
}

Resultado<Servidor> importar_servidor(std::span<const uint8_t> datos) {
  auto l = leer_testigo(datos);
  if (!l) return std::unexpected(l.error());
  Servidor s{std::move(l->testigo), {}};
  if (!l->forma_actual || l->posicion == datos.size()) return s;
  Lector r(datos.subspan(l->posicion));
  auto pruebas = compacto::leer<std::vector<PruebaMirror>>(r);
  if (!pruebas) return std::unexpected(de_error(pruebas.error()));
  for (auto& m : *pruebas) {
    auto p = std::move(m).a_prueba();
    if (!p) return std::unexpected(p.error());
    // A proof stands on its own; one that does not verify is not kept.
    if (p->verificar()) s.pruebas.insert_or_assign(p->clave, std::move(*p));
  }
  return s;
}

}  // namespace fork_proof::cable
