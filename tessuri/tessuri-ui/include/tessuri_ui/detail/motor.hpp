#pragma once
// The whole engine of Runtime<A>: its records (runtime.hpp), then the
// member and step definitions that live in files of their own. What drives
// a Runtime (run, the tests, the benchmarks) includes this one; each file
// below includes runtime.hpp, and runtime.hpp none of them.
#include "tessuri_ui/detail/runtime.hpp"

#include "tessuri_ui/detail/eventloop/input/arrastre.hpp"
#include "tessuri_ui/detail/eventloop/input/botones.hpp"
#include "tessuri_ui/detail/eventloop/input/rueda.hpp"
#include "tessuri_ui/detail/eventloop/redraw/seleccion.hpp"
#include "tessuri_ui/detail/eventloop/input/teclado.hpp"
#include "tessuri_ui/detail/eventloop/hit_cache_app.hpp"
#include "tessuri_ui/detail/eventloop/rebuild.hpp"
#include "tessuri_ui/detail/eventloop/redraw/redraw.hpp"
#include "tessuri_ui/detail/eventloop/input/ventana.hpp"
#include "tessuri_ui/detail/eventloop/secondary.hpp"
