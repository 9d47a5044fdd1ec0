/*
 * Builders that put together a TandaDatos in memory. The free functions make a form and return
 * changed copies of it, so they nest; Tanda's methods return the object itself, so calls can be
 * chained, and the finished batch is read from d.
 */
#pragma once
// Hand-filled detector input for the detector tests: no git, no files.
#include <initializer_list>
#include <string>
#include <vector>

#include "kerlo_f0/detectar/tanda_datos.hpp"

namespace pruebas::datos {

using kerlo_f0::FormaUnidad;
using kerlo_f0::FormasPorArchivo;
using kerlo_f0::TipoUnidad;
using kerlo_f0::detectar::TandaDatos;

// One caller line as git grep prints it at the parent revision.
inline std::string linea(const std::string& ruta, int numero, const std::string& codigo) {
  // linea("b/src/x.rs", 2, "f()") gives "p0:b/src/x.rs:2:f()"; the prefix has to match the padre
  // that Tanda sets.
  return "p0:" + ruta + ":" + std::to_string(numero) + ":" + codigo;
}

inline FormaUnidad forma(std::string nombre, std::string firma, TipoUnidad tipo = TipoUnidad::Fn,
                         std::string visibilidad = "pub") {
  FormaUnidad f;
  f.nombre = std::move(nombre);
  f.firma = std::move(firma);
  f.visibilidad = std::move(visibilidad);
  f.tipo = tipo;
  return f;
}

inline FormaUnidad con_consulta(FormaUnidad f, std::string consulta) {
  f.nombre_de_consulta = std::move(consulta);
  return f;
}

inline FormaUnidad con_alambre(FormaUnidad f) {
  f.alambre = true;
  return f;
}

inline FormaUnidad con_miembros(FormaUnidad f, std::vector<std::string> miembros) {
  f.miembros = std::move(miembros);
  return f;
}

// A batch with one changed file and its callers filled by hand.
struct Tanda {
  TandaDatos d;

  Tanda() {
    d.evento.sha = "c1";
    d.evento.padre = "p0";
    d.evento.autor = "Ana <ana@x>";
    d.extensiones_fuente = {"rs"};
  }
  Tanda& cambia(std::string ruta) {
    // Only this call lists a file as changed; antes and despues add forms without touching the
    // event.
    d.evento.archivos.push_back(std::move(ruta));
    return *this;
  }
  Tanda& antes(const std::string& archivo, std::vector<FormaUnidad> formas) {
    d.formas_antes.push_back({archivo, std::move(formas)});
    return *this;
  }
  Tanda& despues(const std::string& archivo, std::vector<FormaUnidad> formas) {
    d.formas_despues.push_back({archivo, std::move(formas)});
    return *this;
  }
  Tanda& callers(const std::string& nombre, std::vector<std::string> lineas) {
    // Repeated calls for a name append to its lines, and an empty list still creates the entry.
    auto& v = d.callers_por_nombre[nombre];
    v.insert(v.end(), lineas.begin(), lineas.end());
    return *this;
  }
};

}  // namespace pruebas::datos
