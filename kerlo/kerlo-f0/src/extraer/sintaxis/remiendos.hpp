#pragma once
// Valid Rust that the grammar cannot read, mended in a copy with every byte
// offset kept, so that node texts can still be read from the text as written.
#include <optional>
#include <string>
#include <string_view>

namespace kerlo_f0::extraer::sintaxis {

// Mends, keeping every byte offset, the valid Rust that tree-sitter-rust 0.24
// cannot read: edition-2024 foreign blocks (`unsafe extern {`, `safe` and
// `unsafe` item qualifiers, blanked: foreign blocks give no unit and no use),
// the 2015 `try!` macro and `try::` paths, `raw` as an identifier, `~` in
// macro tokens, `pub type X;` without a body, a unit struct's where clause,
// prefix `..=`, empty `<>`, the `auto trait` / `default impl` qualifiers,
// trait aliases (made a comment: they give no unit), `macro` items (blanked:
// they give no unit), macros, bindings and structs named like a primitive
// type (a struct only where a literal or a pattern begins), a
// trailing comma in a closure's parameters, the rest of a destructuring
// assignment, `Fn::(…)` where a bound stands, attributes below the top level
// (on expressions, tuple elements, parameters), tuple fields named by index
// in a struct pattern, `dyn 'a + Rasgo`, `macro_rules !` with a blank, empty
// bound lists (in a where clause, on a generic parameter in angle brackets),
// a `+` ending a list of bounds, where predicates on a function pointer or
// `dyn` type, an empty `for<>`, a turbofish in a type or a struct pattern,
// negative const arguments, const-trait syntax (`const trait`, the `const`
// of an impl, the bound markers `[const]`, `~const` and `const`, blanked:
// they carry no unit), and the white space Rust reads beyond ASCII.
// Returns nothing when there was nothing to mend.
std::optional<std::string> remendar(std::string_view texto);

}  // namespace kerlo_f0::extraer::sintaxis
