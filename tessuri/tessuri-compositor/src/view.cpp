/*
 * Setters that fill in the text and semantics of a type-erased view, and a recursive census that
 * counts views and those with rare data.
 */
#include "tessuri_compositor/view.hpp"

#include "profundidad.hpp"

namespace tessuri_compositor {

void poner_texto(AnyView& v, std::string text, float size, Color colour, uint8_t alignment) {
  // A new TextSpec every time: a second call also resets alignment and cuts.
  TextSpec t;
  t.text = std::move(text);
  t.alignment = alignment;
  t.size = size;
  t.colour = colour;
  v.text = std::move(t);
}

void poner_elipsis(AnyView& v, uint32_t lines) {
  // Needs a text already set, otherwise it does nothing; a limit of 0 lines becomes 1.
  if (!v.text) return;
  v.text->max_lines = lines == 0 ? 1 : lines;
  v.text->ellipsis = true;
}

void poner_rol(AnyView& v, uint8_t role) {
  // Created only when absent, so role, label and checked can be set in any order without erasing
  // each other.
  if (!v.semantics) v.semantics = SemanticsSpec{};
  v.semantics->role = role;
}

void poner_aria_label(AnyView& v, std::string_view label) {
  if (!v.semantics) v.semantics = SemanticsSpec{};
  v.semantics->label = std::make_shared<const std::string>(label);
}

void poner_aria_checked(AnyView& v, bool checked) {
  if (!v.semantics) v.semantics = SemanticsSpec{};
  v.semantics->checked = checked ? TRI_TRUE : TRI_FALSE;
}

namespace {

void contar(const AnyView& view, CensoVistas& counts, size_t nivel) {
  // The depth check comes before the recursion goes deeper; the root is level 1.
  profundidad::exigir(nivel, "censo");
  counts.vistas += 1;
  if (view.rare) counts.con_raro += 1;
  for (const auto& hijo : view.children) contar(hijo, counts, nivel + 1);
}

}  // namespace

void censo_rec(const AnyView& view, CensoVistas& counts) { contar(view, counts, 1); }

}  // namespace tessuri_compositor
