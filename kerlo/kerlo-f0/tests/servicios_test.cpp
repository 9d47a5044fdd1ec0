// The engine services the batch tools are built on stay public under these
// names and shapes: a move or rename breaks this file's build, not theirs.
#include <gtest/gtest.h>

#include <kerlo_store/rutas.hpp>

#include "kerlo_f0/campana/supresiones.hpp"
#include "kerlo_f0/detectar/detectar.hpp"
#include "kerlo_f0/detectar/dt1.hpp"
#include "kerlo_f0/detectar/dt2.hpp"
#include "kerlo_f0/extraer/arbol.hpp"
#include "kerlo_f0/extraer/cargo.hpp"
#include "kerlo_f0/extraer/git.hpp"
#include "kerlo_f0/extraer/tanda.hpp"
#include "kerlo_f0/extraer/toolchain.hpp"
#include "kerlo_f0/extraer/veredicto.hpp"
#include "kerlo_f0/extraer/volteo.hpp"
#include "kerlo_f0/medir/campo_tsv.hpp"

namespace k = kerlo_f0;

// The work is done when this builds and links. Where a pointer type is written out, parameters and
// result are pinned too; where auto is used, the name must exist and must not be overloaded, since
// auto cannot choose among overloads.
TEST(Servicios, LosDeLasHerramientasDeTanda) {
  using k::Hallazgo;
  using k::detectar::TandaDatos;
  // The const reference keeps the temporary member pointer alive until the test ends, so its
  // address can go in the array like the others.
  const auto& git_cliente = &k::extraer::git::GitCliente::raiz_repo;
  // Written in full, this also pins the uint32_t parameter, the const qualifier and the string
  // error type: a change to one of them stops the conversion.
  std::expected<std::vector<std::string>, std::string> (k::extraer::git::GitCliente::*revs_desde)(uint32_t)
      const = &k::extraer::git::GitCliente::revs_desde;
  auto revs_en = &k::extraer::git::GitCliente::revs_en;
  auto es_ancestro = &k::extraer::git::GitCliente::es_ancestro;
  auto blob_de = &k::extraer::git::GitCliente::blob_de;
  auto callers = &k::extraer::git::GitCliente::callers;
  bool (*contiene_simbolo)(std::string_view, std::string_view) = &k::extraer::git::contiene_simbolo;
  auto extraer_tanda = &k::extraer::extraer_tanda;
  auto datos = &k::extraer::TandaExt::datos;
  std::vector<Hallazgo> (*dt1)(const TandaDatos&) = &k::detectar::dt1::detectar;
  std::vector<Hallazgo> (*dt2a)(const TandaDatos&) = &k::detectar::dt2::hallazgos_dt2a;
  std::vector<Hallazgo> (*dt2b)(const TandaDatos&) = &k::detectar::dt2::hallazgos_dt2b;
  k::Veredicto (*run_tanda)(const TandaDatos&) = &k::detectar::run_tanda;
  auto veredicto_de_tanda = &k::extraer::veredicto::veredicto_de_tanda;
  auto sugerencia = &k::extraer::veredicto::sugerencia;
  auto cargar = &k::campana::cargar_supresiones;
  auto escribir = &k::campana::escribir_supresion;
  std::string (*sanitizar)(std::string_view) = &k::medir::sanitizar;
  std::string (*desanitizar)(std::string_view) = &k::medir::desanitizar;
  auto casa = &kerlo_store::rutas::casa;
  auto supresiones = &kerlo_store::rutas::supresiones;
  auto hay_binario = &k::extraer::toolchain::hay_binario;
  auto buscar_programa = &k::extraer::toolchain::buscar_programa;
  // The array stores the addresses of the local variables, because a pointer to member cannot be
  // converted to const void*. Taking the address also counts as a use of each local.
  const void* todos[] = {&git_cliente, &revs_desde, &revs_en,   &es_ancestro, &blob_de, &callers,
                         &contiene_simbolo, &extraer_tanda, &datos, &dt1, &dt2a, &dt2b, &run_tanda,
                         &veredicto_de_tanda, &sugerencia, &cargar, &escribir, &sanitizar, &desanitizar,
                         &casa, &supresiones, &hay_binario, &buscar_programa};
  for (const void* p : todos) EXPECT_NE(p, nullptr);
}
