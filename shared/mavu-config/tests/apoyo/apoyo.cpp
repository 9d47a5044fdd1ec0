#include "apoyo/apoyo.hpp"

#include <pruebas/dir_temporal.hpp>
#include <sistema/archivo_atomico.hpp>

#include <algorithm>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace pruebas::mavu {

DirTemporal::DirTemporal() : ruta_(::pruebas::crear_dir_temporal("mavu-config")) {
  if (ruta_.empty()) throw std::runtime_error("mkdtemp");
}

DirTemporal::~DirTemporal() {
  std::error_code e;
  std::filesystem::permissions(ruta_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, e);
  std::filesystem::remove_all(ruta_, e);
}

EntornoTemporal::EntornoTemporal(std::string nombre, std::optional<std::string> valor) : nombre_(std::move(nombre)) {
  if (const char* v = std::getenv(nombre_.c_str())) anterior_ = v;
  if (valor) {
    ::setenv(nombre_.c_str(), valor->c_str(), 1);
  } else {
    ::unsetenv(nombre_.c_str());
  }
}

EntornoTemporal::~EntornoTemporal() {
  if (anterior_) {
    ::setenv(nombre_.c_str(), anterior_->c_str(), 1);
  } else {
    ::unsetenv(nombre_.c_str());
  }
}

void Captura::registrar(const mavu_config::registro::Evento& e) {
  std::lock_guard g(m_);
  eventos_.push_back(e);
}

std::vector<mavu_config::registro::Evento> Captura::eventos() const {
  std::lock_guard g(m_);
  return eventos_;
}

CapturaDeAvisos::CapturaDeAvisos() : captura_(std::make_shared<Captura>()) {
  anterior_ = mavu_config::registro::poner_sumidero(captura_);
}

CapturaDeAvisos::~CapturaDeAvisos() { mavu_config::registro::poner_sumidero(anterior_); }

void escribir(const std::filesystem::path& ruta, const std::string& contenido) {
  ::pruebas::escribir_archivo(ruta, contenido);
}

std::string leer(const std::filesystem::path& ruta) { return ::pruebas::leer_archivo(ruta); }

std::vector<std::string> temporales(const std::filesystem::path& carpeta) {
  std::vector<std::string> r;
  std::error_code e;
  for (const auto& entrada : std::filesystem::directory_iterator(carpeta, e)) {
    const std::string nombre = entrada.path().filename().string();
    if (sistema::es_temporal_de(carpeta / nombre.substr(0, nombre.find(".tmp")), nombre)) r.push_back(nombre);
  }
  std::sort(r.begin(), r.end());
  return r;
}

}  // namespace pruebas::mavu
