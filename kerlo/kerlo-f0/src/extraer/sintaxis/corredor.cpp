/*
 * Reads the before and after texts of a list of files into shapes, uses or both, and counts what
 * was skipped or failed. The extraer functions hand repartir a serial run over an index range; it
 * calls that run per file on the workers, or once for the whole range, and fusionar joins the
 * parts. Both ways must give the same result, so the runs keep no state between files and fusionar
 * appends in order. In the counters, vistos counts files, while omitidos and fallidos count texts.
 */
#include "extraer/sintaxis/corredor.hpp"

#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "extraer/sintaxis/formas.hpp"
#include "extraer/sintaxis/lector.hpp"
#include "extraer/sintaxis/recorrido.hpp"

namespace kerlo_f0::extraer::sintaxis {

namespace {

// Keeps the elements of a before those of b, which is what preserves file order across merges. An
// empty a takes over b's buffer instead of moving element by element.
template <class T>
void anexar(std::vector<T>& a, std::vector<T>&& b) {
  if (a.empty()) {
    a = std::move(b);
    return;
  }
  a.insert(a.end(), std::make_move_iterator(b.begin()), std::make_move_iterator(b.end()));
}

void sumar(Cobertura& a, const Cobertura& b) {
  a.vistos += b.vistos;
  a.omitidos += b.omitidos;
  a.fallidos += b.fallidos;
}

// The serial run: per text present, skipped over the limit, else read with
// `leer` into its side's list.
template <class R, class Leer>
R serie(std::span<const BlobAntesDespues> archivos, std::size_t desde, std::size_t hasta, Leer&& leer) {
  R r;
  for (std::size_t i = desde; i < hasta; ++i) {
    const BlobAntesDespues& b = archivos[i];
    // A text that is absent, too long or unreadable leaves no entry, so positions in the lists do
    // not match positions in archivos; an entry is tied to its file by path. A text of exactly
    // LIMITE_BYTES is still read.
    auto lado = [&](const std::optional<std::string>& texto, auto& lista) {
      if (!texto) return;
      if (texto->size() > LIMITE_BYTES) {
        ++r.cobertura.omitidos;
        return;
      }
      auto hecho = leer(std::string(b.ruta), *texto);
      if (hecho) {
        lista.push_back(std::move(*hecho));
      } else {
        ++r.cobertura.fallidos;
      }
    };
    lado(b.antes, r.antes);
    lado(b.despues, r.despues);
    // Counted once per file whatever its sides did: a file whose two texts both fail adds 1 to
    // vistos and 2 to fallidos.
    ++r.cobertura.vistos;
  }
  return r;
}

}  // namespace

std::size_t hilos_del_lector() { return hilos_de_lectura(); }

// parte must hold files that come after those of total, since nothing is sorted afterwards.
void fusionar(ResultadoFormas& total, ResultadoFormas&& parte) {
  anexar(total.antes, std::move(parte.antes));
  anexar(total.despues, std::move(parte.despues));
  sumar(total.cobertura, parte.cobertura);
}

void fusionar(ResultadoUsos& total, ResultadoUsos&& parte) {
  anexar(total.antes, std::move(parte.antes));
  anexar(total.despues, std::move(parte.despues));
  sumar(total.cobertura, parte.cobertura);
}

void fusionar(ResultadoFormasYUsos& total, ResultadoFormasYUsos&& parte) {
  fusionar(total.formas, std::move(parte.formas));
  fusionar(total.usos, std::move(parte.usos));
}

ResultadoFormas corrida(std::span<const BlobAntesDespues> archivos, std::size_t desde, std::size_t hasta) {
  return serie<ResultadoFormas>(archivos, desde, hasta, [](std::string ruta, std::string_view texto) {
    return formas_de(std::move(ruta), texto);
  });
}

ResultadoUsos corrida_usos(std::span<const BlobAntesDespues> archivos, std::size_t desde, std::size_t hasta) {
  return serie<ResultadoUsos>(archivos, desde, hasta, [](std::string ruta, std::string_view texto) {
    return usos_de(std::move(ruta), texto);
  });
}

namespace {

// The serial run of both; a text after found in `ya_leidos` is taken from
// there.
ResultadoFormasYUsos serie_formas_y_usos(std::span<const BlobAntesDespues> archivos, std::size_t desde,
                                         std::size_t hasta, const std::unordered_map<std::string_view, const TextoLeido*>& ya_leidos) {
  // The same counters as the two separate runs, from one parse per text.
  ResultadoFormasYUsos r;
  for (std::size_t i = desde; i < hasta; ++i) {
    const BlobAntesDespues& b = archivos[i];
    // Each path through this lambda touches formas and usos alike, either one entry in both or one
    // count in both. textos_leidos relies on this when it pairs the two lists by index.
    auto lado = [&](const std::optional<std::string>& texto, std::vector<FormasPorArchivo>& formas,
                    std::vector<UsosPorArchivo>& usos, bool despues) {
      if (!texto) return;
      if (texto->size() > LIMITE_BYTES) {
        ++r.formas.cobertura.omitidos;
        ++r.usos.cobertura.omitidos;
        return;
      }
      // Earlier results are looked up only for the after side, and only once the size limit has
      // passed, so an oversized text counts as skipped even when it is in ya_leidos.
      if (despues) {
        auto previo = ya_leidos.find(b.ruta);
        // The path alone is not enough: the whole text must be equal, or a result read from other
        // contents would be reused.
        if (previo != ya_leidos.end() && previo->second->texto == *texto) {
          // Copied rather than moved, because the map is shared by the workers and the same entry
          // may be looked up again.
          formas.push_back(previo->second->leido.formas);
          usos.push_back(previo->second->leido.usos);
          return;
        }
      }
      auto hecho = formas_y_usos_de(std::string(b.ruta), *texto);
      if (hecho) {
        formas.push_back(std::move(hecho->formas));
        usos.push_back(std::move(hecho->usos));
      } else {
        ++r.formas.cobertura.fallidos;
        ++r.usos.cobertura.fallidos;
      }
    };
    lado(b.antes, r.formas.antes, r.usos.antes, false);
    lado(b.despues, r.formas.despues, r.usos.despues, true);
    ++r.formas.cobertura.vistos;
    ++r.usos.cobertura.vistos;
  }
  return r;
}

}  // namespace

ResultadoFormasYUsos corrida_formas_y_usos(std::span<const BlobAntesDespues> archivos, std::size_t desde,
                                           std::size_t hasta) {
  // With an empty map no lookup succeeds, so each text within the limit is parsed.
  return serie_formas_y_usos(archivos, desde, hasta, {});
}

ResultadoFormas extraer_formas(std::span<const BlobAntesDespues> archivos) {
  return repartir<ResultadoFormas>(archivos.size(), hilos_del_lector(),
                                   [archivos](std::size_t d, std::size_t h) { return corrida(archivos, d, h); });
}

ResultadoUsos extraer_usos(std::span<const BlobAntesDespues> archivos) {
  return repartir<ResultadoUsos>(archivos.size(), hilos_del_lector(), [archivos](std::size_t d, std::size_t h) {
    return corrida_usos(archivos, d, h);
  });
}

ResultadoFormasYUsos extraer_formas_y_usos(std::span<const BlobAntesDespues> archivos) {
  return repartir<ResultadoFormasYUsos>(archivos.size(), hilos_del_lector(),
                                        [archivos](std::size_t d, std::size_t h) {
                                          return corrida_formas_y_usos(archivos, d, h);
                                        });
}

ResultadoFormasYUsos extraer_formas_y_usos(std::span<const BlobAntesDespues> archivos,
                                           std::span<const TextoLeido> ya_leidos) {
  // Keys and values point into ya_leidos, and the workers share the map by reference. Both hold
  // because repartir returns only after the work is done and nobody writes to the map meanwhile.
  // If a path appears twice, emplace keeps the first.
  std::unordered_map<std::string_view, const TextoLeido*> por_ruta;
  for (const auto& t : ya_leidos) por_ruta.emplace(t.ruta, &t);
  return repartir<ResultadoFormasYUsos>(archivos.size(), hilos_del_lector(),
                                        [archivos, &por_ruta](std::size_t d, std::size_t h) {
                                          return serie_formas_y_usos(archivos, d, h, por_ruta);
                                        });
}

std::vector<TextoLeido> textos_leidos(std::span<const BlobAntesDespues> archivos, const ResultadoFormasYUsos& r) {
  // The results after are in file order, one per text the reader read.
  std::unordered_map<std::string_view, const std::string*> texto_de;
  for (const auto& b : archivos)
    if (b.despues) texto_de.emplace(b.ruta, &*b.despues);
  std::vector<TextoLeido> out;
  // Index i means the same text in both lists because they are filled together. The path then
  // leads back to the text, as skipped and failed files leave gaps that rule out indexing
  // archivos.
  for (std::size_t i = 0; i < r.formas.despues.size() && i < r.usos.despues.size(); ++i) {
    const auto t = texto_de.find(r.formas.despues[i].archivo);
    if (t == texto_de.end()) continue;
    out.push_back({r.formas.despues[i].archivo, *t->second, {r.formas.despues[i], r.usos.despues[i]}});
  }
  return out;
}

}  // namespace kerlo_f0::extraer::sintaxis
