#pragma once
// Temporary directories and files for tests, from the shared test support.
#include <pruebas/dir_temporal.hpp>

namespace kerlo_f0::pruebas {

using ::pruebas::crear_dir_temporal;
using ::pruebas::DirTemporal;
using ::pruebas::escribir_archivo;
using ::pruebas::leer_archivo;

}  // namespace kerlo_f0::pruebas
