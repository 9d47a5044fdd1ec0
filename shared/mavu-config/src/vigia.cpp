#include "mavu_config/vigia.hpp"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "mavu_config/hilos.hpp"

namespace mavu_config::vigia {
namespace {

constexpr uint32_t MASCARA = IN_ATTRIB | IN_CREATE | IN_DELETE | IN_CLOSE_WRITE | IN_MODIFY | IN_MOVED_FROM |
                             IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

// What an ancestor standing in for a missing directory needs to see: the
// next component appearing, or itself going away.
constexpr uint32_t ANCESTRO = IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

bool falta(int error) { return error == ENOENT || error == ENOTDIR; }

std::string error_del_sistema(const char* paso) { return std::string(paso) + ": " + std::strerror(errno); }

Clase clase_de(uint32_t mascara) {
  if (mascara & IN_CREATE) return Clase::Crear;
  if (mascara & (IN_DELETE | IN_DELETE_SELF)) return Clase::Eliminar;
  if (mascara & (IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO | IN_MOVE_SELF)) return Clase::Modificar;
  if (mascara & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE | IN_OPEN | IN_ACCESS)) return Clase::Acceso;
  return Clase::Otro;
}

}  // namespace

VigiaDeDirectorio::VigiaDeDirectorio(int inotify, int parada, Manejador manejador)
    : inotify_(inotify), parada_(parada), manejador_(std::move(manejador)) {}

std::expected<std::unique_ptr<VigiaDeDirectorio>, std::string> VigiaDeDirectorio::crear(Manejador manejador) {
  int in = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (in < 0) return std::unexpected(error_del_sistema("inotify_init1"));
  int ev = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (ev < 0) {
    auto e = error_del_sistema("eventfd");
    ::close(in);
    return std::unexpected(e);
  }
  std::unique_ptr<VigiaDeDirectorio> v(new VigiaDeDirectorio(in, ev, std::move(manejador)));
  auto hilo = hilos::lanzar("mavu-config-inotify", [p = v.get()] { p->bucle(); });
  if (!hilo) return std::unexpected(hilo.error());  // the destructor closes both descriptors
  v->hilo_ = std::move(*hilo);
  return v;
}

VigiaDeDirectorio::~VigiaDeDirectorio() {
  if (hilo_.joinable()) {
    uint64_t uno = 1;
    [[maybe_unused]] auto n = ::write(parada_, &uno, sizeof uno);
    hilo_.join();
  }
  ::close(inotify_);
  ::close(parada_);
}

std::expected<void, std::string> VigiaDeDirectorio::vigilar(const std::filesystem::path& directorio) {
  std::lock_guard g(m_);
  int wd = ::inotify_add_watch(inotify_, directorio.c_str(), MASCARA | IN_ONLYDIR);
  if (wd < 0) return std::unexpected(error_del_sistema("inotify_add_watch") + " (" + directorio.string() + ")");
  marcas_[wd] = Marca{directorio, true};
  return {};
}

void VigiaDeDirectorio::rearmar(std::vector<std::expected<Evento, std::string>>& salida) {
  std::vector<std::filesystem::path> siguen;
  for (const auto& dir : perdidos_) {
    bool armado = false;
    bool esperando = false;
    // A component that appears between a failed watch and the ancestor's
    // watch raises no event: look again, a bounded number of times.
    for (int intento = 0; intento < 16 && !armado && !esperando; ++intento) {
      int wd = ::inotify_add_watch(inotify_, dir.c_str(), MASCARA | IN_ONLYDIR);
      if (wd >= 0) {
        marcas_[wd] = Marca{dir, true};
        armado = true;
        std::error_code e;
        for (const auto& entrada : std::filesystem::directory_iterator(dir, e)) {
          salida.push_back(Evento{Clase::Crear, {entrada.path()}});
        }
        break;
      }
      if (!falta(errno)) {
        salida.push_back(std::unexpected(error_del_sistema("inotify_add_watch") + " (" + dir.string() + ")"));
        break;
      }
      std::filesystem::path hijo = dir;
      std::filesystem::path padre = dir.parent_path();
      bool vigilado = false;
      for (;;) {
        int w = ::inotify_add_watch(inotify_, padre.c_str(), ANCESTRO | IN_ONLYDIR | IN_MASK_ADD);
        if (w >= 0) {
          marcas_.try_emplace(w, Marca{padre, false});
          vigilado = true;
          break;
        }
        if (!falta(errno) || padre == padre.parent_path() || padre.empty()) break;
        hijo = padre;
        padre = padre.parent_path();
      }
      if (!vigilado) {
        salida.push_back(std::unexpected(error_del_sistema("inotify_add_watch") + " (" + padre.string() + ")"));
        break;
      }
      std::error_code e;
      esperando = !std::filesystem::exists(hijo, e);
    }
    if (!armado && esperando) siguen.push_back(dir);
  }
  perdidos_ = std::move(siguen);
  if (perdidos_.empty()) {
    // Nothing is waiting: the ancestors' watches go.
    for (auto it = marcas_.begin(); it != marcas_.end();) {
      if (it->second.propio) {
        ++it;
        continue;
      }
      ::inotify_rm_watch(inotify_, it->first);
      it = marcas_.erase(it);
    }
  }
}

void VigiaDeDirectorio::bucle() {
  alignas(inotify_event) char buf[16384];
  pollfd fds[2] = {{inotify_, POLLIN, 0}, {parada_, POLLIN, 0}};
  std::vector<std::expected<Evento, std::string>> salida;
  for (;;) {
    int n = ::poll(fds, 2, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      manejador_(std::unexpected(error_del_sistema("poll")));
      return;
    }
    if (fds[1].revents != 0) return;
    if ((fds[0].revents & POLLIN) == 0) continue;
    for (;;) {
      ssize_t leidos = ::read(inotify_, buf, sizeof buf);
      if (leidos < 0) {
        if (errno == EINTR) continue;
        if (errno != EAGAIN) manejador_(std::unexpected(error_del_sistema("read")));
        break;
      }
      for (char* p = buf; p < buf + leidos;) {
        auto* e = reinterpret_cast<inotify_event*>(p);
        p += sizeof(inotify_event) + e->len;
        salida.clear();
        {
          std::lock_guard g(m_);
          if (e->mask & IN_Q_OVERFLOW) {
            salida.push_back(std::unexpected(std::string("cola de eventos de inotify desbordada")));
            if (!perdidos_.empty()) rearmar(salida);
          } else if (auto it = marcas_.find(e->wd); it != marcas_.end()) {
            const Marca marca = it->second;
            if (marca.propio && !(e->mask & IN_IGNORED)) {
              Evento ev;
              ev.clase = clase_de(e->mask);
              ev.rutas.push_back(e->len > 0 ? marca.dir / std::string(e->name) : marca.dir);
              salida.push_back(std::move(ev));
            }
            const bool se_fue = (e->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) != 0;
            if (se_fue) {
              // A moved directory keeps its watch under its new name: let
              // it go, the path is what is watched.
              if (e->mask & IN_MOVE_SELF) ::inotify_rm_watch(inotify_, e->wd);
              marcas_.erase(it);
              if (marca.propio) perdidos_.push_back(marca.dir);
            }
            const bool aparece = (e->mask & (IN_CREATE | IN_MOVED_TO)) != 0;
            if (!perdidos_.empty() && (se_fue || aparece)) rearmar(salida);
          }
        }
        for (auto& s : salida) manejador_(std::move(s));
      }
    }
  }
}

}  // namespace mavu_config::vigia
