#pragma once
// Workspace member entries as Cargo writes them: a crate key, or a glob over
// '/'-separated components. The extraction expands entries over the disk; the
// detectors ask whether a crate key is a member of the set it gave them.
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kerlo_f0::detectar {

// Components of a '/'-separated key, "." and empty ones dropped.
std::vector<std::string_view> componentes(std::string_view s);

// Whether an entry holds a glob character ('*', '?' or '[').
bool tiene_comodin(std::string_view s);

// Whether one component matches one glob component ('*' and '?' never cross
// a '/'; a "[...]" class without its ']' makes the '[' an ordinary character).
bool coincide_componente(std::string_view p, std::string_view s);

// Whether one member entry names the crate key `clave`: an exact match, or,
// when the entry holds a glob ('*', '?', '[...]', "**"), a match of the pattern
// component by component ('*' and '?' never cross a '/'). "." components and
// repeated or trailing '/' are ignored on both sides.
bool coincide_miembro(std::string_view entrada, std::string_view clave);

// Whether the crate key `clave` is a member of the workspace whose member set
// (as the extraction gave it) is `miembros`.
bool es_miembro_del_workspace(const std::set<std::string>& miembros, std::string_view clave);

}  // namespace kerlo_f0::detectar
