#include "kerlo_f0/detectar/detectar.hpp"
#include "kerlo_f0/detectar/dt1.hpp"
#include "kerlo_f0/detectar/dt2.hpp"
#include "kerlo_f0/detectar/tanda_datos.hpp"

namespace kerlo_f0::detectar {

Veredicto run_tanda(const TandaDatos& datos) {
  std::vector<Hallazgo> hallazgos = dt1::detectar(datos);
  std::vector<Hallazgo> dt2 = dt2::detectar(datos);
  hallazgos.insert(hallazgos.end(), std::make_move_iterator(dt2.begin()), std::make_move_iterator(dt2.end()));
  hallazgos = filtrar_suprimidos(std::move(hallazgos), datos.supresiones);
  ordenar_por_lo_que_importa(hallazgos);

  Veredicto v;
  v.evento_tanda = datos.evento;
  v.hallazgos = std::move(hallazgos);
  v.agujeros = datos.agujeros;
  v.sin_leer = datos.sin_leer;
  v.ms = 0;
  v.completo = false;
  return v;
}

}  // namespace kerlo_f0::detectar
