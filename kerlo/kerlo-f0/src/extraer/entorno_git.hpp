#pragma once
// What a git child must not inherit from us: the variables that point it at
// another repository, object store, index or set of replaced objects, that
// add configuration behind the repository's back, or that change what its
// commands print (an external diff program, diff options, pathspec rules,
// notes, tracing). Everything else of the caller's environment passes.
#include <string_view>
#include <vector>

#include "kerlo_f0/proceso.hpp"

namespace kerlo_f0::extraer::git {

// Whether a variable of that name is kept from git children.
bool cambia_lo_que_lee(std::string_view nombre);

// The changes for a git child's environment: every such variable of ours
// removed, then `propios` (what the engine sets itself, which thus wins).
std::vector<proceso::CambioEntorno> entorno_hijo(std::vector<proceso::CambioEntorno> propios = {});

}  // namespace kerlo_f0::extraer::git
