#pragma once
// The loop's channel of user events: a locked queue shared by every sender
// (the proxy and its clones) and the loop. A send wakes the loop only when
// the queue had no wake-up outstanding, so a burst of sends costs one
// wake-up and the loop takes the whole batch at once, in arrival order.
//
//   cola->enviar(evento);              // any thread; false once the loop is gone
//   cola->tomar(lote);                 // UI thread, after a wake-up: lote holds the batch
//
// The batch and the queue swap their storage, so in a steady stream the two
// buffers circulate and nothing is allocated per event.
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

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

  // Everything queued, oldest first, replaces what the batch held (its
  // storage becomes the queue's); the next send wakes the loop again.
  void tomar(std::vector<T>& lote) {
    lote.clear();
    std::lock_guard l(m_);
    lote.swap(items_);
    aviso_pendiente_ = false;
  }
  std::vector<T> tomar() {
    std::vector<T> lote;
    tomar(lote);
    return lote;
  }

  // The loop has ended: later sends fail and what is queued is released.
  void cerrar() {
    std::vector<T> soltar;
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
  std::vector<T> items_;
  bool aviso_pendiente_ = false;
  bool cerrada_ = false;
  Despertar despertar_;
};

}  // namespace tessuri_ui::eventloop
