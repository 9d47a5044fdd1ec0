#include "kerlo_f0/calibrar/rasgos.hpp"

#include <set>
#include <string_view>

#include <texto/espacio.hpp>

#include "medir/lectura.hpp"

namespace kerlo_f0::calibrar {

namespace {

using medir::lectura::cada_linea;

bool es_nota(std::string_view recortada) {
  return recortada.starts_with('(') && recortada.ends_with(')');
}

std::string causa_dt1(std::string_view evidencia) {
  std::string causa;
  cada_linea(evidencia, [&](std::string_view l) {
    if (!causa.empty()) return;
    const std::string_view r = texto::recortar(l);
    if (r.starts_with("(el archivo se borró entero")) causa = "archivo-borrado";
    else if (r.starts_with("(en el MISMO archivo nacieron")) causa = "nacio-otro-en-el-archivo";
  });
  return causa;
}

}  // namespace

uint32_t escalon(uint64_t v) {
  if (v <= 1) return 0;
  if (v <= 4) return 1;
  if (v <= 20) return 2;
  return 3;
}

Rasgos rasgos_de(const Hallazgo& h, bool verdadero) {
  Rasgos r;
  r.sha = h.sha;
  r.unidad = h.unidad;
  r.detector = h.detector;
  r.verdadero = verdadero;
  r.df = h.df;
  cada_linea(h.evidencia, [&](std::string_view l) {
    const std::string_view t = texto::recortar(l);
    if (!t.empty() && !es_nota(t)) ++r.citas;
  });
  r.archivos = std::set<std::string_view>(h.implicados.begin(), h.implicados.end()).size();
  r.atenuado = h.evidencia.find("(atenuado:") != std::string::npos;
  if (h.detector == Detector::DT1) r.causa = causa_dt1(h.evidencia);
  r.alambre = h.alambre;
  return r;
}

uint32_t amplitud(const Rasgos& r) {
  return (r.df ? escalon(*r.df) : 0) + escalon(r.citas) + escalon(r.archivos);
}

}  // namespace kerlo_f0::calibrar
