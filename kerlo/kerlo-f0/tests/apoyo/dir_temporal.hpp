#pragma once
// Temporary directories and files for tests: the shared test support's
// (pruebas::DirTemporal, crear_dir_temporal, escribir_archivo, leer_archivo).
#include <pruebas/dir_temporal.hpp>
