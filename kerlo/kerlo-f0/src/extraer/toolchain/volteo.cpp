/*
 * Compares what a project's checker reports as broken at a revision's first parent and at the
 * revision itself. Both volteo overloads detect the tool first and give an empty optional when
 * there is none; otherwise volteo_con does the work, and the overloads differ only in where the
 * scratch base comes from. One scratch tree serves both commits in turn, so the first list must be
 * taken before the tree moves on. A failing step ends the run with its error text, and linea
 * renders a finished result.
 */
#include <fmt/format.h>

#include <algorithm>

#include <texto/espacio.hpp>
#include <texto/utf8.hpp>

#include "extraer/entorno_git.hpp"
#include "extraer/programa.hpp"
#include "kerlo_f0/extraer/arbol.hpp"
#include "kerlo_f0/extraer/volteo.hpp"

namespace kerlo_f0::extraer::toolchain {

namespace fs = std::filesystem;

std::expected<std::string, std::string> resolver(const fs::path& raiz, std::string_view revision) {
  proceso::Opciones opciones;
  opciones.entorno = git::entorno_hijo();
  // With --end-of-options, a revision starting with '-' is not parsed as a flag; --verify makes
  // git fail unless it names exactly one object.
  const std::vector<std::string> args = {"rev-parse", "--verify", "--end-of-options", std::string(revision)};
  auto r = ejecutar_programa(git::argv_git(raiz.string(), args), opciones);
  if (!r) return std::unexpected(fmt::format("git rev-parse {}: {}", revision, r.error()));
  if (!r->estado.exito())
    return std::unexpected(fmt::format("git rev-parse {}: {}", revision,
                                       texto::recortar(texto::con_reemplazo(r->errores))));
  return std::string(texto::recortar(texto::con_reemplazo(r->salida)));
}

std::string Volteo::linea() const {
  std::string veredicto = "ROMPIÓ";
  // Only the totals decide: {a, b} before and {b, c} after is 2 → 2, so "no rompió", yet c is
  // still listed as new.
  if (rotas_antes >= rotas_despues) {
    veredicto = "no rompió";
  } else if (herramienta == Herramienta::Python) {
    veredicto = "sospecha (no es ruptura: el toolchain de Python no es oráculo)";
  }
  std::string sufijo;
  if (!nuevas_rotas.empty()) sufijo = fmt::format(" · nuevas: {}", fmt::join(nuevas_rotas, ", "));
  return fmt::format("{}: {} rotas antes → {} después — {}{}", etiqueta(herramienta), rotas_antes,
                     rotas_despues, veredicto, sufijo);
}

namespace {

std::expected<std::optional<Volteo>, std::string> volteo_con(Herramienta h, const fs::path& raiz,
                                                             std::string_view revision, const fs::path& base) {
  auto arbol = arbol::ArbolScratch::nuevo(raiz, base / arbol::NOMBRE_TOOLCHAIN);
  if (!arbol) return std::unexpected(arbol.error());
  // A root commit has no parent, so this fails and the caller gets an error, not an empty
  // optional.
  auto antes = resolver(raiz, fmt::format("{}^", revision));
  if (!antes) return std::unexpected(antes.error());
  auto despues = resolver(raiz, revision);
  if (!despues) return std::unexpected(despues.error());

  if (auto r = arbol->en(*antes); !r) return std::unexpected(r.error());
  auto rotas_antes = rotas(h, arbol->directorio);
  if (!rotas_antes) return std::unexpected(rotas_antes.error());
  if (auto r = arbol->en(*despues); !r) return std::unexpected(r.error());
  auto rotas_despues = rotas(h, arbol->directorio);
  if (!rotas_despues) return std::unexpected(rotas_despues.error());

  Volteo v;
  // Compared by value, keeping the checker's order; items broken before and fixed since show only
  // in the counts.
  for (const auto& f : *rotas_despues) {
    if (std::find(rotas_antes->begin(), rotas_antes->end(), f) == rotas_antes->end())
      v.nuevas_rotas.push_back(f);
  }
  (void)arbol->limpiar();
  v.rotas_antes = rotas_antes->size();
  v.rotas_despues = rotas_despues->size();
  v.herramienta = h;
  return std::optional<Volteo>(std::move(v));
}

}  // namespace

std::expected<std::optional<Volteo>, std::string> volteo(const fs::path& raiz, std::string_view revision) {
  const auto h = detectar(raiz);
  if (!h) return std::optional<Volteo>();  // no checker, no scratch base needed
  auto base = arbol::base_scratch();
  if (!base) return std::unexpected(base.error());
  return volteo_con(*h, raiz, revision, *base);
}

std::expected<std::optional<Volteo>, std::string> volteo(const fs::path& raiz, std::string_view revision,
                                                         const fs::path& base) {
  const auto h = detectar(raiz);
  if (!h) return std::optional<Volteo>();
  return volteo_con(*h, raiz, revision, base);
}

}  // namespace kerlo_f0::extraer::toolchain
