/*
 * Loads two lists from the corpus folder under a root: the first word of each accepted line of
 * f0.txt, and the column rows of f0_incidentes.tsv. Both loaders read the whole file through one
 * helper, which rejects text that is not UTF-8, then walk it line by line. A failed read returns
 * an error naming the file, while a line that does not fit is skipped silently.
 */
#include "kerlo_f0/extraer/corpus.hpp"

#include <fmt/format.h>


#include <kerlo_store/rutas.hpp>
#include <sistema/archivo_atomico.hpp>
#include <texto/espacio.hpp>
#include <texto/utf8.hpp>

#include "medir/lectura.hpp"

namespace kerlo_f0::extraer::corpus {

namespace {

namespace lec = ::kerlo_f0::medir::lectura;

// Only a regular file is read: a FIFO or a device at the path cannot hang
// or flood the reader.
std::expected<std::string, std::string> leer_texto(const std::filesystem::path& ruta) {
  auto texto = sistema::leer_entero(ruta);
  if (!texto) return std::unexpected(sistema::texto_errno(texto.error()));
  if (!texto::utf8_valido(*texto)) return std::unexpected(std::string("no es UTF-8 válido"));
  return std::move(*texto);
}

// The first word of a trimmed line: up to its first white space character.
std::string_view primera_palabra(std::string_view linea) {
  size_t i = 0;
  while (i < linea.size()) {
    const auto [c, n] = texto::decodificar(linea, i);
    if (texto::es_espacio(c)) break;
    // Steps over the whole character, so the cut never falls inside a multibyte one.
    i += n;
  }
  return linea.substr(0, i);
}

}  // namespace

std::filesystem::path corpus_dir(const std::filesystem::path& raiz) {
  return kerlo_store::rutas::corpus(raiz);
}

std::expected<std::vector<std::string>, std::string> cargar_corpus(const std::filesystem::path& raiz) {
  auto texto = leer_texto(corpus_dir(raiz) / "f0.txt");
  if (!texto) return std::unexpected(fmt::format("corpus/f0.txt: {}", texto.error()));
  std::vector<std::string> out;
  lec::cada_linea(*texto, [&](std::string_view linea) {
    const std::string_view t = texto::recortar(linea);
    // The length is that of the whole trimmed line in bytes, not of its first word: six are
    // dropped, seven pass.
    if (t.size() > 6 && t.front() != '#') out.emplace_back(primera_palabra(t));
  });
  return out;
}

std::expected<std::vector<std::string>, std::string> cargar_corpus_de(const git::GitCliente& git) {
  return cargar_corpus(git.raiz_repo);
}

std::expected<std::vector<IncidenteF0>, std::string> cargar_incidentes(
    const std::filesystem::path& raiz) {
  auto texto = leer_texto(corpus_dir(raiz) / "f0_incidentes.tsv");
  if (!texto) return std::unexpected(fmt::format("corpus/f0_incidentes.tsv: {}", texto.error()));
  std::vector<IncidenteF0> out;
  std::vector<std::string_view> c;
  size_t numero = 0;
  bool basta = false;
  lec::cada_linea(*texto, [&](std::string_view linea) {
    // Counted from zero before any skip, so comments and blank lines advance it too.
    const size_t n = numero++;
    if (basta) return;
    const std::string_view t = texto::recortar(linea);
    if (t.empty() || t.front() == '#') return;
    lec::columnas(t, c);
    if (c.size() < 5 || c[0] == "incidente") return;
    // Copies the columns, which are views into the local text; a missing sixth becomes empty.
    out.push_back(IncidenteF0{std::string(c[0]), std::string(c[1]), std::string(c[2]),
                              std::string(c[3]), std::string(c[4]),
                              c.size() > 5 ? std::string(c[5]) : std::string()});
    // Tested after the push: the first row kept beyond the limit still enters, and later ones do
    // not.
    if (n > ULTIMA_LINEA_INCIDENTES) basta = true;
  });
  return out;
}

}  // namespace kerlo_f0::extraer::corpus
