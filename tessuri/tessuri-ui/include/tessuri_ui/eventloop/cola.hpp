#pragma once
// The loop's channel of user events: a locked queue shared by every sender
// (the proxy and its clones) and the loop. A send wakes the loop only when
// the queue had no wake-up outstanding, so a burst of sends costs one
// wake-up and the loop takes the whole batch at once, in arrival order.
//
//   cola->enviar(evento);              // any thread; false once the loop is gone
//   auto lote = cola->tomar();         // UI thread, after a wake-up
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace tessuri_ui::eventloop {

// Wakes a loop from any thread; called at most once per outstanding batch.
using Despertar = std::function<void()>;

template <typename T>
class Cola {
 public:
  explicit Cola(Despertar despertar) : despertar_(std::move(despertar)) {}

  bool enviar(T valor) {
    std::lock_guard l(m_);
    if (cerrada_) return false;
    items_.push_back(std::move(valor));
    // Under the lock: once cerrar returns, no wake-up can still reach the
    // loop it was made for.
    if (!aviso_pendiente_) {
      aviso_pendiente_ = true;
      despertar_();
    }
    return true;
  }

  // Everything queued, oldest first; the next send wakes the loop again.
  std::deque<T> tomar() {
    std::deque<T> lote;
    std::lock_guard l(m_);
    lote.swap(items_);
    aviso_pendiente_ = false;
    return lote;
  }

  // The loop has ended: later sends fail and what is queued is released.
  void cerrar() {
    std::deque<T> soltar;
    std::lock_guard l(m_);
    cerrada_ = true;
    soltar.swap(items_);
  }

  bool cerrada() const {
    std::lock_guard l(m_);
    return cerrada_;
  }

 private:
  mutable std::mutex m_;
  std::deque<T> items_;
  bool aviso_pendiente_ = false;
  bool cerrada_ = false;
  Despertar despertar_;
};

}  // namespace tessuri_ui::eventloop
