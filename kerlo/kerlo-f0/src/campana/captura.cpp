/*
 * Records detector findings in the registers and lists those still to be judged. capturar judges
 * HEAD and merges its findings into the campaign register, while capturar_retro sweeps past
 * commits into the retro register and leaves out what the campaign already holds. Both go through
 * agregar_hallazgos_en, which reads the register, adds rows labelled pendiente and writes it all
 * back. pendientes reads either register and changes nothing.
 */
#include "kerlo_f0/campana/captura.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <texto/utf8.hpp>

#include "kerlo_f0/detectar/detectar.hpp"
#include "kerlo_f0/extraer/tanda.hpp"
#include "kerlo_f0/extraer/veredicto.hpp"

namespace kerlo_f0::campana {

namespace {

// One line on standard error in one write, so lines of several writers never mix.
void linea_error(std::string_view linea) {
  while (!linea.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, linea.data(), linea.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    linea.remove_prefix(static_cast<size_t>(n));
  }
}

std::string_view corto(std::string_view sha) { return texto::primeros_caracteres(sha, 10); }

FilaCampana pendiente_de(const Hallazgo& h) {
  return {h.sha, h.detector, std::string(texto(h.tono)), h.unidad, h.evidencia, "pendiente", ""};
}

}  // namespace

// A null fuera excludes nothing. Capturing the same batch twice adds no second row, since the key
// is sha, detector and unit.
std::expected<void, std::string> agregar_hallazgos_en(const std::filesystem::path& ruta,
                                                      std::span<const Hallazgo> hallazgos,
                                                      const std::set<std::string>* fuera) {
  auto filas = leer_campana(ruta);
  if (!filas) return std::unexpected(filas.error());
  for (const auto& h : hallazgos) {
    std::string k = clave(h.sha, h.detector, h.unidad);
    if (fuera && fuera->contains(k)) continue;
    // try_emplace keeps whatever the key already holds.
    filas->try_emplace(std::move(k), pendiente_de(h));
  }
  return escribir_campana(ruta, *filas);
}

std::expected<std::string, std::string> capturar(const extraer::git::GitCliente& git) {
  auto v = extraer::veredicto::veredicto_de_tanda(git, "HEAD");
  if (!v) return std::unexpected(v.error());
  std::string linea = extraer::veredicto::sugerencia(v->first, v->second);
  // A failed capture is only reported on standard error; the caller still gets the verdict line.
  if (auto a = agregar_hallazgos_en(ruta(Registro::Campana, git.raiz_repo), v->first.hallazgos); !a) {
    linea_error(fmt::format("campana: no capturé los hallazgos: {}\n", a.error()));
  }
  return linea;
}

std::expected<std::string, std::string> capturar_retro(const extraer::git::GitCliente& git, uint32_t dias) {
  auto revs = git.revs_desde(dias);
  if (!revs) return std::unexpected(revs.error());
  auto campana = leer_campana(ruta(Registro::Campana, git.raiz_repo));
  if (!campana) return std::unexpected(campana.error());
  std::set<std::string> fuera;
  // Campaign keys are excluded whatever their label, so a finding waiting or judged there is not
  // offered for judgement again in retro.
  for (const auto& [k, f] : *campana) fuera.insert(k);
  const auto retro = ruta(Registro::Retro, git.raiz_repo);
  auto previo = leer_campana(retro);
  if (!previo) return std::unexpected(previo.error());
  const size_t antes = previo->size();

  size_t barridas = 0, no_extraen = 0;
  for (const auto& rev : *revs) {
    auto ext = extraer::extraer_tanda(git, rev);
    if (!ext) {
      ++no_extraen;
      continue;
    }
    const Veredicto v = detectar::run_tanda(ext->datos);
    if (!v.hallazgos.empty()) {
      // Each batch is merged into the file before the next is extracted, so an error here keeps
      // the rows of the batches already swept.
      if (auto a = agregar_hallazgos_en(retro, v.hallazgos, &fuera); !a) return std::unexpected(a.error());
    }
    ++barridas;
    linea_error(fmt::format("retro {} ({} hallazgos)\n", corto(rev), v.hallazgos.size()));
  }
  auto despues = leer_campana(retro);
  if (!despues) return std::unexpected(despues.error());
  const size_t tras = despues->size();
  // The count of new rows is the growth of the register: from 40 rows to 43 gives 3. The guard
  // yields 0 when it did not grow, as the unsigned subtraction could otherwise wrap.
  return fmt::format("retro: {} tandas barridas ({} no extraen) · el registro pasó de {} a {} filas · {} nuevas por juzgar",
                     barridas, no_extraen, antes, tras, tras > antes ? tras - antes : 0);
}

std::expected<std::string, std::string> pendientes(const std::filesystem::path& raiz, Registro registro) {
  auto filas = leer_campana(ruta(registro, raiz));
  if (!filas) return std::unexpected(filas.error());
  std::string out;
  size_t n = 0;
  for (const auto& [k, f] : *filas) {
    if (f.etiqueta != "pendiente") continue;
    ++n;
    const std::string_view ev = texto::primeros_caracteres(f.evidencia, 200);
    // primeros_caracteres gives the start of the text, so fewer bytes than the whole evidence
    // means it was cut and gets the ellipsis.
    out += fmt::format("{} {} {}\n  {}{}\n", corto(f.sha), texto(f.detector), f.unidad, ev,
                       ev.size() < f.evidencia.size() ? "…" : "");
  }
  if (n == 0) return std::string("sin hallazgos pendientes de etiquetar (corré kerlo-f0 bell)");
  out += fmt::format("\n{} pendientes · etiquetá con: kerlo-f0 bell-label <sha> <detector> <unidad> verdadero|falso [causa]",
                     n);
  return out;
}

}  // namespace kerlo_f0::campana
