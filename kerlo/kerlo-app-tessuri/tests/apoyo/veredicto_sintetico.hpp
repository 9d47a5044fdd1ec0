#pragma once
// Synthetic verdicts of the viewer's benchmark shapes, made without git or
// the engine, for the frame benchmark and the frame tests:
//   veredicto_200    8 seeds, 60 direct dependents, 132 further ones, 40
//                    findings (or as many as asked: the panel's benchmark
//                    and tests list 1,000): a 200-node graph
//   veredicto_2450   one seed whose cone holds 2,450 symbols (980 direct)
//                    and eight small seeds whose cones lie inside it, 40
//                    findings: 2,459 nodes, 4,290 edges
//
//   Model m = modelo_de_analisis(pruebas::veredicto_2450(), {{1280, 800}});
#include <algorithm>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "kerlo_app_tessuri/motor.hpp"
#include "kerlo_f0/extraer/cono.hpp"

namespace pruebas {

using kerlo_app_tessuri::Analisis;
using kerlo_f0::grafo::ClaveSimbolo;

inline ClaveSimbolo clave(const char* tipo, int i) {
  return {fmt::format("crates/c{:02}/src/m{}.rs", i % 17, i % 5), fmt::format("{}_{}", tipo, i)};
}

inline void poner_semilla(Analisis& a, ClaveSimbolo semilla, std::vector<ClaveSimbolo> directos,
                   std::vector<ClaveSimbolo> lejanos) {
  kerlo_f0::extraer::veredicto::ConoPorSemilla s;
  s.semilla = std::move(semilla);
  s.directos = std::move(directos);
  s.cono = s.directos;
  s.cono.insert(s.cono.end(), lejanos.begin(), lejanos.end());
  std::sort(s.directos.begin(), s.directos.end());
  std::sort(s.cono.begin(), s.cono.end());
  a.second.por_semilla.push_back(std::move(s));
}

inline Analisis base() {
  Analisis a;
  kerlo_f0::Veredicto& v = a.first;
  v.evento_tanda.sha = "0123456789abcdef0123456789abcdef01234567";
  v.evento_tanda.autor = "Banco <banco@example.com>";
  v.evento_tanda.mensaje = "quita y reforma el núcleo\n";
  v.ms = 900;
  a.second.archivos.resize(85, "crates/c00/src/m0.rs");
  a.second.nodos = 4000;
  a.second.aristas = 9000;
  return a;
}

// Findings on the first seeds and direct dependents, every detector and
// both tones.
inline void poner_hallazgos(Analisis& a, int cuantos, int semillas) {
  for (int i = 0; i < cuantos; ++i) {
    const ClaveSimbolo c = i < semillas ? clave("semilla", i) : clave("directo", i - semillas);
    kerlo_f0::Hallazgo h;
    h.detector = static_cast<kerlo_f0::Detector>(i % 5);
    h.tono = i % 3 == 0 ? kerlo_f0::Tono::Aviso : kerlo_f0::Tono::Info;
    h.unidad = c.archivo + "::" + c.simbolo;
    a.first.hallazgos.push_back(std::move(h));
  }
}

// Seed k reaches the direct dependents and the further ones of index ≡ k
// (mod 8), and the further ones of the next seed too, so most further
// nodes sit in two cones.
inline Analisis veredicto_200(int hallazgos = 40) {
  constexpr int SEMILLAS = 8, DIRECTOS = 60, MAS_LEJOS = 132;
  Analisis a = base();
  for (int k = 0; k < SEMILLAS; ++k) {
    std::vector<ClaveSimbolo> d, l;
    for (int i = k; i < DIRECTOS; i += SEMILLAS) d.push_back(clave("directo", i));
    for (int i = 0; i < MAS_LEJOS; ++i)
      if (i % SEMILLAS == k || i % SEMILLAS == (k + 1) % SEMILLAS) l.push_back(clave("lejano", i));
    poner_semilla(a, clave("semilla", k), std::move(d), std::move(l));
  }
  poner_hallazgos(a, hallazgos, SEMILLAS);
  return a;
}

// Seed 0's cone: 980 direct dependents and 1,470 further ones. Seeds 1…8
// each reach 20 of those direct ones and 210 of the further ones, all
// inside seed 0's cone.
inline Analisis veredicto_2450() {
  constexpr int DIRECTOS = 980, MAS_LEJOS = 1470, PEQUENAS = 8;
  Analisis a = base();
  std::vector<ClaveSimbolo> d, l;
  for (int i = 0; i < DIRECTOS; ++i) d.push_back(clave("directo", i));
  for (int i = 0; i < MAS_LEJOS; ++i) l.push_back(clave("lejano", i));
  poner_semilla(a, clave("semilla", 0), std::move(d), std::move(l));
  for (int k = 1; k <= PEQUENAS; ++k) {
    std::vector<ClaveSimbolo> dk, lk;
    for (int i = 0; i < 20; ++i) dk.push_back(clave("directo", (k * 97 + i * 43) % DIRECTOS));
    for (int i = 0; i < 210; ++i) lk.push_back(clave("lejano", (k * 131 + i * 7) % MAS_LEJOS));
    std::sort(dk.begin(), dk.end());
    dk.erase(std::unique(dk.begin(), dk.end()), dk.end());
    std::sort(lk.begin(), lk.end());
    lk.erase(std::unique(lk.begin(), lk.end()), lk.end());
    poner_semilla(a, clave("semilla", k), std::move(dk), std::move(lk));
  }
  poner_hallazgos(a, 40, PEQUENAS + 1);
  return a;
}

}  // namespace pruebas
