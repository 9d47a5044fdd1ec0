#pragma once
// The whole of Runtime<A>: its records (runtime.hpp), then its rows, which
// call the application and hand the rest to the engine's steps in src/.
// What drives a Runtime (run, the tests, the benchmarks) includes this one;
// each file below includes runtime.hpp, and runtime.hpp none of them.
#include "tessuri_ui/detail/runtime.hpp"

#include "tessuri_ui/detail/filas_cuadro.hpp"
#include "tessuri_ui/detail/filas_entrada.hpp"
#include "tessuri_ui/detail/filas_secundarias.hpp"
