/*
 * Decides which findings of past batches still hold at HEAD and sums the outcome up in one line.
 * Both decidir and vigente_de end in decide, which sees file texts only through a TextoEnHead
 * function, so the rules are the same whether texts come from one batch or path by path. The
 * caller map must be built before decide runs, since DT-2a is answered from it. A text that cannot
 * be had counts against the finding, so failures lean towards not in force.
 */
#include "kerlo_f0/extraer/vigencia.hpp"

#include <fmt/format.h>
#include <kerlo_lengua/aviso.hpp>

#include <functional>
#include <map>
#include <unordered_map>
#include <utility>

#include <texto/utf8.hpp>

#include "kerlo_f0/detectar/tanda_datos.hpp"
#include "texto_unicode.hpp"

namespace kerlo_f0::extraer::vigencia {

namespace tu = ::kerlo_f0::texto_unicode;

namespace {

// The text of a path at HEAD; absent when it is not there or could not be
// fetched (the failure already told on standard error).
using TextoEnHead = std::function<std::optional<std::string>(const std::string& ruta)>;

std::string objeto_en_head(std::string_view ruta) { return fmt::format("HEAD:{}", ruta); }

// The returned function holds a reference to `git` and must not outlive it. It keeps no cache:
// asking twice for a path fetches it twice.
TextoEnHead uno_a_uno(const git::GitCliente& git) {
  return [&git](const std::string& ruta) -> std::optional<std::string> {
    auto b = git.blob_de(objeto_en_head(ruta));
    if (!b) {
      kerlo_lengua::aviso(fmt::format("vigencia: {}", b.error()));
      return std::nullopt;
    }
    return std::move(*b);
  };
}

std::string_view archivo_de(std::string_view unidad) {
  const size_t p = unidad.find("::");
  return p == std::string_view::npos ? unidad : unidad.substr(0, p);
}

// One non-blank line of the evidence found verbatim in one implicated file is enough. A file with
// no text at HEAD is passed over, and evidence made only of blank lines never matches.
bool conserva_fragmento(const TextoEnHead& en_head, std::span<const std::string> implicados,
                        std::string_view evidencia) {
  std::vector<std::string_view> fragmentos;
  for (const auto l : tu::lineas(evidencia))
    if (!tu::es_blanco(l)) fragmentos.push_back(l);
  if (fragmentos.empty() || implicados.empty()) return false;
  for (const auto& imp : implicados) {
    const auto t = en_head(imp);
    if (!t) continue;
    for (const auto f : fragmentos)
      if (t->find(f) != std::string::npos) return true;
  }
  return false;
}

bool decide(const TextoEnHead& en_head, const HallazgoBarrido& h, const git::MapaCallers& callers) {
  const auto texto = en_head(std::string(archivo_de(h.unidad)));
  if (!texto) return false;
  const auto nombre = nombre_de(h.unidad);
  // DT-1 holds while no "fn name" stands in the unit's file.
  if (h.detector == "DT-1") {
    return nombre && texto->find(fmt::format("fn {}", *nombre)) == std::string::npos;
  }
  // DT-3 asks only that the file still be there, which the check above settled.
  if (h.detector == "DT-3") return true;
  // DT-2a needs both halves: the symbol gone from its own file, and an implicated file still among
  // its callers.
  if (h.detector == "DT-2a") {
    if (!nombre || git::contiene_simbolo(*texto, *nombre)) return false;
    return implicado_lo_menciona(h.implicados, *nombre, callers);
  }
  // DT-2b is the reverse case: the symbol is still there, and an implicated file keeps a line of
  // the evidence.
  if (h.detector == "DT-2b") {
    if (!nombre || !git::contiene_simbolo(*texto, *nombre)) return false;
    return conserva_fragmento(en_head, h.implicados, h.evidencia);
  }
  return false;
}

}  // namespace

HallazgoBarrido barrido_de(std::string_view sha, const Hallazgo& h) {
  return {std::string(sha), std::string(texto(h.detector)), std::string(texto(h.tono)), h.unidad, h.evidencia,
          h.implicados};
}

std::vector<HallazgoBarrido> unicos(std::span<const HallazgoBarrido> hallazgos) {
  std::map<std::pair<std::string, std::string>, const HallazgoBarrido*> por_clave;
  // A later finding with the same detector and unit replaces the earlier one. The result comes out
  // sorted by detector, then unit, not in input order.
  for (const auto& h : hallazgos) por_clave[{h.detector, h.unidad}] = &h;
  std::vector<HallazgoBarrido> out;
  out.reserve(por_clave.size());
  for (const auto& [k, h] : por_clave) out.push_back(*h);
  return out;
}

std::optional<std::string_view> nombre_de(std::string_view unidad) {
  const size_t p = unidad.find("::");
  if (p == std::string_view::npos || p + 2 == unidad.size()) return std::nullopt;
  // The last "::" counts here, while archivo_de cuts at the first: "src/a.rs::Tipo::nuevo" gives
  // "nuevo". A unit such as "a.rs::b::" gives an empty name, not an absent one.
  return unidad.substr(unidad.rfind("::") + 2);
}

bool implicado_lo_menciona(std::span<const std::string> implicados, std::string_view nombre,
                           const git::MapaCallers& callers) {
  const auto it = callers.find(std::string(nombre));
  if (it == callers.end()) return false;
  for (const auto& linea : it->second) {
    const std::string_view ruta = detectar::ruta_de(linea);
    for (const auto& imp : implicados)
      if (imp == ruta) return true;
  }
  return false;
}

bool implicado_conserva_fragmento(const git::GitCliente& git, std::span<const std::string> implicados,
                                  std::string_view evidencia) {
  return conserva_fragmento(uno_a_uno(git), implicados, evidencia);
}

bool vigente_de(const git::GitCliente& git, const HallazgoBarrido& hallazgo, const git::MapaCallers& callers) {
  return decide(uno_a_uno(git), hallazgo, callers);
}

std::vector<VeredictoVigencia> decidir(const git::GitCliente& git, std::span<const HallazgoBarrido> hallazgos) {
  std::vector<std::string> nombres;
  for (const auto& h : hallazgos) {
    if (h.detector != "DT-2a" && h.detector != "DT-2b") continue;
    // An empty name would match every line of the tree.
    if (const auto n = nombre_de(h.unidad); n && !n->empty()) nombres.emplace_back(*n);
  }
  // If the search fails the map stays empty: every DT-2a finding then comes out not in force,
  // while the other detectors do not read it.
  git::MapaCallers callers;
  if (auto c = git.callers("HEAD", nombres)) {
    callers = std::move(*c);
  } else {
    kerlo_lengua::aviso(fmt::format("vigencia: {}", c.error()));
  }

  // Every text a decision may read, fetched at once: the findings' files and
  // the DT-2b callers' files.
  std::vector<std::string> rutas;
  std::unordered_map<std::string, size_t> indice;
  auto pedir = [&](std::string_view r) {
    // The index stored is the position the path is about to take in `rutas`, and so in `pedidos`
    // and the batch answer. These must keep one order; a repeated path is requested once.
    if (indice.try_emplace(std::string(r), rutas.size()).second) rutas.emplace_back(r);
  };
  for (const auto& h : hallazgos) {
    pedir(archivo_de(h.unidad));
    // DT-2a compares its implicated paths with the caller lines and never reads their texts, so
    // only DT-2b asks for them.
    if (h.detector == "DT-2b")
      for (const auto& i : h.implicados) pedir(i);
  }
  std::vector<std::string> pedidos;
  pedidos.reserve(rutas.size());
  for (const auto& r : rutas) pedidos.push_back(objeto_en_head(r));
  TextoEnHead en_head;
  auto lote = git.cat_file_batch(pedidos, true);
  if (lote) {
    // Captures `lote` and `indice` by reference, so it is usable only inside this function.
    en_head = [&](const std::string& ruta) -> std::optional<std::string> {
      const auto it = indice.find(ruta);
      return it == indice.end() ? std::nullopt : (*lote)[it->second];
    };
  } else {
    // One failing batch should not decide every finding: fetch one by one.
    kerlo_lengua::aviso(fmt::format("vigencia: {}", lote.error()));
    en_head = uno_a_uno(git);
  }

  std::vector<VeredictoVigencia> out;
  out.reserve(hallazgos.size());
  for (const auto& h : hallazgos) out.push_back({h, decide(en_head, h, callers)});
  return out;
}

std::string sugerencia_barrido(std::span<const VeredictoVigencia> veredictos, uint64_t examinados, uint32_t dias) {
  const VeredictoVigencia* elegido = nullptr;
  std::string_view verbo = "atajá";
  for (const auto& v : veredictos)
    if (v.vigente && v.hallazgo.tono == "Aviso") {
      elegido = &v;
      break;
    }
  // With no "Aviso" in force, the first finding in force of any other tone is taken, under the
  // milder verb.
  if (!elegido) {
    verbo = "revisá";
    for (const auto& v : veredictos)
      if (v.vigente) {
        elegido = &v;
        break;
      }
  }
  std::string mensaje;
  if (!elegido) {
    mensaje = examinados > 0 ? fmt::format("sin huecos vigentes: {} hallazgos en {} días", examinados, dias)
                             : fmt::format("sin hallazgos en {} días de historial", dias);
  } else {
    const std::string_view u = elegido->hallazgo.unidad;
    const size_t p = u.find("::");
    const std::string_view archivo = p == std::string_view::npos ? u : u.substr(0, p);
    const std::string_view resto = p == std::string_view::npos ? std::string_view() : u.substr(p + 2);
    const size_t barra = archivo.rfind('/');
    std::string corto(barra == std::string_view::npos ? archivo : archivo.substr(barra + 1));
    if (!resto.empty()) corto += fmt::format("::{}", resto);
    mensaje = fmt::format("{} {} en {}", verbo, elegido->hallazgo.detector, corto);
  }
  std::string linea = fmt::format("➜ {}", mensaje);
  // A line of 59 characters, arrow included, stays whole; one of 60 becomes 58 plus the ellipsis,
  // so the result never exceeds 59. The cut goes by characters because the arrow and accents take
  // several bytes.
  if (const std::string_view cabe = texto::primeros_caracteres(linea, 59); cabe.size() < linea.size()) {
    // 60 characters or more.
    return fmt::format("{}…", texto::primeros_caracteres(linea, 58));
  }
  return linea;
}

}  // namespace kerlo_f0::extraer::vigencia
