#include "eventloop/tipografo.hpp"

#include <mutex>
#include <optional>
#include <thread>

namespace tessuri_ui::eventloop {

namespace {

struct Adelanto {
  std::mutex m;
  std::optional<tessuri_text::Typesetter> listo;
  // Declared after what it fills, so that at exit it is joined before that
  // is destroyed.
  std::jthread hilo;
};

Adelanto& adelanto() {
  static Adelanto a;
  return a;
}

}  // namespace

void adelantar_tipografo() {
  Adelanto& a = adelanto();
  std::lock_guard l(a.m);
  if (a.hilo.joinable() || a.listo) return;
  a.hilo = std::jthread([&a] {
    tessuri_text::Typesetter t;
    std::lock_guard l(a.m);
    a.listo.emplace(std::move(t));
  });
}

tessuri_text::Typesetter tomar_tipografo() {
  Adelanto& a = adelanto();
  std::unique_lock l(a.m);
  if (a.hilo.joinable()) {
    std::jthread hilo = std::move(a.hilo);
    l.unlock();
    hilo.join();
    l.lock();
  }
  if (!a.listo) return tessuri_text::Typesetter();
  tessuri_text::Typesetter t = std::move(*a.listo);
  a.listo.reset();
  return t;
}

}  // namespace tessuri_ui::eventloop
