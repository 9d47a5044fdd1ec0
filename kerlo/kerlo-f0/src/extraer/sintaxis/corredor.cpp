#include "extraer/sintaxis/corredor.hpp"

#include <iterator>
#include <string>
#include <utility>

#include "extraer/sintaxis/formas.hpp"
#include "extraer/sintaxis/lector.hpp"
#include "extraer/sintaxis/recorrido.hpp"

namespace kerlo_f0::extraer::sintaxis {

namespace {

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
    ++r.cobertura.vistos;
  }
  return r;
}

}  // namespace

std::size_t hilos_del_lector() {
  unsigned n = std::thread::hardware_concurrency();
  if (n == 0) return 4;
  return std::min<std::size_t>(8, n);
}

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

ResultadoFormasYUsos corrida_formas_y_usos(std::span<const BlobAntesDespues> archivos, std::size_t desde,
                                           std::size_t hasta) {
  // The same counters as the two separate runs, from one parse per text.
  ResultadoFormasYUsos r;
  for (std::size_t i = desde; i < hasta; ++i) {
    const BlobAntesDespues& b = archivos[i];
    auto lado = [&](const std::optional<std::string>& texto, std::vector<FormasPorArchivo>& formas,
                    std::vector<UsosPorArchivo>& usos) {
      if (!texto) return;
      if (texto->size() > LIMITE_BYTES) {
        ++r.formas.cobertura.omitidos;
        ++r.usos.cobertura.omitidos;
        return;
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
    lado(b.antes, r.formas.antes, r.usos.antes);
    lado(b.despues, r.formas.despues, r.usos.despues);
    ++r.formas.cobertura.vistos;
    ++r.usos.cobertura.vistos;
  }
  return r;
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

}  // namespace kerlo_f0::extraer::sintaxis
