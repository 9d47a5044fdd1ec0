#include "kerlo_f0/extraer/veredicto.hpp"

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>

#include <fmt/format.h>

#include "kerlo_f0/detectar/detectar.hpp"
#include "kerlo_f0/extraer/tanda.hpp"
#include "kerlo_f0/grafo.hpp"
#include "aparte.hpp"

namespace kerlo_f0::extraer::veredicto {

namespace {

// Byte length of the first `n` scalar values, and how many the text holds
// (counted up to n + 1).
std::pair<size_t, size_t> corte_en(std::string_view s, size_t n) {
  size_t escalares = 0, corte = s.size();
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
    if (escalares == n) corte = i;
    ++escalares;
  }
  return {corte, escalares};
}

}  // namespace

std::expected<Juicio, std::string> juzgar(const git::GitCliente& git, std::string_view revision) {
  const auto inicio = std::chrono::steady_clock::now();
  // One cat-file child answers the revision and every object read after it.
  git::LectorObjetos lector(git);
  auto sha = git.resolve(revision, lector);
  if (!sha) return std::unexpected(sha.error());
  const std::filesystem::path raiz(git.raiz_repo);
  Juicio j;
  // The cone's files are read and parsed, all but the changed ones, from the
  // moment the changed files are known, while the extraction waits on git.
  // The seeds need the forms: the cone is finished once they are read, with
  // the changed files the extraction parsed (not parsed again). Being the
  // verdict's longest road, that reading takes every core the process may
  // run on, giving way file by file to the extraction's own loops.
  std::shared_ptr<Aparte<LecturaCono>> lectura;
  auto empezar_lectura = [&](std::span<const std::string> archivos) {
    lectura = std::make_shared<Aparte<LecturaCono>>(
        aparte([raiz, cambiados = std::vector<std::string>(archivos.begin(), archivos.end())] {
          return leer_cono(raiz, dirs_de_archivos(raiz, cambiados), cambiados, hilos_de_la_maquina());
        }));
  };
  Aparte<ConoIncremental> cono;
  auto empezar_cono = [&](TandaExt& t, std::span<const std::string> archivos) {
    if (!lectura) empezar_lectura(archivos);
    cono = aparte([lectura,
                   semillas = grafo::semillas_de_formas_cambiadas(t.datos.formas_antes, t.datos.formas_despues),
                   leidos = std::move(t.leidos_rust)] { return cono_de_lectura(lectura->get(), semillas, leidos); });
  };
  {
    auto ext = extraer_tanda_con_lector(git, *sha, lector, empezar_cono, empezar_lectura);
    if (!ext) return std::unexpected(ext.error());
    if (auto c = lector.cerrar(); !c) return std::unexpected(std::move(c).error());
    j.cobertura = ext->cobertura;
    j.veredicto = detectar::run_tanda(ext->datos);
  }
  j.conos = cono.valid() ? cono.get() : cono_incremental(raiz, {}, {});
  const auto d = std::chrono::steady_clock::now() - inicio;
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(d);
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d - s);
  j.veredicto.ms = static_cast<uint64_t>(s.count()) * 1000 + static_cast<uint64_t>(ns.count()) / 1000000;
  return j;
}

std::expected<std::pair<Veredicto, ConoIncremental>, std::string> veredicto_de_tanda(const git::GitCliente& git,
                                                                                   std::string_view revision) {
  auto j = juzgar(git, revision);
  if (!j) return std::unexpected(j.error());
  return std::pair{std::move(j->veredicto), std::move(j->conos)};
}

std::string sugerencia(const Veredicto& veredicto, const ConoIncremental& conos) {
  std::string cuerpo;
  if (!veredicto.hallazgos.empty()) {
    const Hallazgo* h = nullptr;
    for (const auto& x : veredicto.hallazgos)
      if (x.tono == Tono::Aviso) {
        h = &x;
        break;
      }
    const std::string_view verbo = h ? "atajá" : "revisá";
    if (!h) h = &veredicto.hallazgos.front();
    const std::string_view unidad = h->unidad;
    const size_t p = unidad.find("::");
    const std::string_view ruta = p == std::string_view::npos ? unidad : unidad.substr(0, p);
    const std::string_view nombre = p == std::string_view::npos ? std::string_view() : unidad.substr(p + 2);
    const size_t barra = ruta.rfind('/');
    std::string lugar(barra == std::string_view::npos ? ruta : ruta.substr(barra + 1));
    if (!nombre.empty()) lugar.append("::").append(nombre);
    cuerpo = fmt::format("{} {} en {}", verbo, texto(h->detector), lugar);
  } else if (!conos.por_semilla.empty()) {
    const ConoPorSemilla* mayor = &conos.por_semilla.front();
    for (const auto& c : conos.por_semilla)
      if (c.cono.size() >= mayor->cono.size()) mayor = &c;
    cuerpo = fmt::format("cerrá la tanda: cono {}, recall {}/{}, {} ms", mayor->cono.size(), mayor->aciertos,
                         mayor->menciones, veredicto.ms);
  } else {
    cuerpo = fmt::format("cerrá la tanda: sin cono, {} ms", veredicto.ms);
  }
  std::string linea = "➜ " + cuerpo;
  const auto [corte, escalares] = corte_en(linea, 58);
  if (escalares < 60) return linea;
  linea.resize(corte);
  linea += "…";
  return linea;
}

}  // namespace kerlo_f0::extraer::veredicto
