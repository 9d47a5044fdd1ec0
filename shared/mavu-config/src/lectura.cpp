#include "lectura.hpp"

#include <texto/citar.hpp>

namespace mavu_config::detalle {
namespace {

std::string flotante(double f) {
  std::string s = fmt::format("{}", f);
  if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
  return s;
}

}  // namespace

std::string describir(const Nodo& n) {
  switch (n.tipo) {
    case Nodo::Tipo::Null: return "null";
    case Nodo::Tipo::Bool: return fmt::format("boolean `{}`", n.b);
    case Nodo::Tipo::Unsigned: return fmt::format("integer `{}`", n.u);
    case Nodo::Tipo::Signed: return fmt::format("integer `{}`", n.i);
    case Nodo::Tipo::Float: return fmt::format("floating point `{}`", flotante(n.f));
    case Nodo::Tipo::Texto: return "string " + texto::citar(n.s);
    case Nodo::Tipo::Arreglo: return "sequence";
    case Nodo::Tipo::Objeto: return "map";
  }
  return "null";
}

std::unexpected<std::string> tipo_invalido(const Nodo& n, std::string_view esperado) {
  return std::unexpected(fmt::format("invalid type: {}, expected {}", describir(n), esperado));
}

std::unexpected<std::string> valor_invalido(const Nodo& n, std::string_view esperado) {
  return std::unexpected(fmt::format("invalid value: {}, expected {}", describir(n), esperado));
}

Paso leer_texto(const Nodo& n, std::string& destino) {
  if (n.tipo != Nodo::Tipo::Texto) return tipo_invalido(n, "a string");
  destino = n.s;
  return {};
}

Paso leer_bool(const Nodo& n, bool& destino) {
  if (n.tipo != Nodo::Tipo::Bool) return tipo_invalido(n, "a boolean");
  destino = n.b;
  return {};
}

Paso leer_bool_opcional(const Nodo& n, std::optional<bool>& destino) {
  if (n.tipo == Nodo::Tipo::Null) {
    destino.reset();
    return {};
  }
  if (n.tipo != Nodo::Tipo::Bool) return tipo_invalido(n, "a boolean");
  destino = n.b;
  return {};
}

Paso leer_f64(const Nodo& n, double& destino) {
  switch (n.tipo) {
    case Nodo::Tipo::Unsigned: destino = static_cast<double>(n.u); return {};
    case Nodo::Tipo::Signed: destino = static_cast<double>(n.i); return {};
    case Nodo::Tipo::Float: destino = n.f; return {};
    default: return tipo_invalido(n, "f64");
  }
}

Paso leer_lista_texto(const Nodo& n, std::vector<std::string>& destino) {
  return leer_lista(n, destino, [](const Nodo& e, std::string& v) { return leer_texto(e, v); });
}

Paso leer_registro(const Nodo& n, std::string_view nombre, std::span<const CampoDeRegistro> campos,
                   size_t requeridos) {
  if (n.tipo == Nodo::Tipo::Objeto) {
    std::vector<bool> visto(campos.size(), false);
    for (const auto& m : n.miembros) {
      size_t k = 0;
      while (k < campos.size() && campos[k].clave != m.clave) ++k;
      if (k == campos.size()) continue;  // unlisted: skipped with its value
      if (visto[k]) return std::unexpected(fmt::format("duplicate field `{}`", m.clave));
      visto[k] = true;
      auto r = campos[k].leer(m.valor);
      if (!r) return r;
    }
    for (size_t k = 0; k < requeridos && k < campos.size(); ++k) {
      if (!visto[k]) return std::unexpected(fmt::format("missing field `{}`", campos[k].clave));
    }
    return {};
  }
  if (n.tipo == Nodo::Tipo::Arreglo) {
    size_t tope = std::min(campos.size(), n.elementos.size());
    for (size_t k = 0; k < tope; ++k) {
      auto r = campos[k].leer(n.elementos[k]);
      if (!r) return r;
    }
    if (n.elementos.size() < requeridos) {
      return std::unexpected(fmt::format("invalid length {}, expected {} with {} elements", n.elementos.size(),
                                         nombre, campos.size()));
    }
    if (n.elementos.size() > campos.size()) {
      return std::unexpected(
          fmt::format("invalid length {}, expected fewer elements in array", n.elementos.size()));
    }
    return {};
  }
  return tipo_invalido(n, nombre);
}

}  // namespace mavu_config::detalle
