#pragma once
// How every git child of the engine and of its tools is started: the
// settings pinned on its command line, and what it must not inherit from us
// (the variables that point it at another repository, object store, index or
// set of replaced objects, that add configuration behind the repository's
// back, or that change what its commands print: an external diff program,
// diff options, pathspec rules, notes, tracing). Everything else of the
// caller's environment passes.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kerlo_f0/proceso.hpp"

namespace kerlo_f0::extraer::git {

// The argument vector of a git child: "git", "-C" `directorio` when there is
// one, the pinned settings, then `args` (which may start with settings of
// the caller's own).
std::vector<std::string> argv_git(std::optional<std::string_view> directorio, std::span<const std::string> args);

// Whether a variable of that name is kept from git children.
bool cambia_lo_que_lee(std::string_view nombre);

// The changes for a git child's environment: every such variable of ours
// removed, the transports shut (see the .cpp), then `propios` (what the
// engine sets itself, which thus wins).
std::vector<proceso::CambioEntorno> entorno_hijo(std::vector<proceso::CambioEntorno> propios = {});

}  // namespace kerlo_f0::extraer::git
