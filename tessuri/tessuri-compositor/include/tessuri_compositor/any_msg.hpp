#pragma once
// An application message in a box that does not name its type, so that the
// mounted tree, the hit tests and every walk over them compile once for all
// applications; the runtime takes the message out again with its own type.
//
//   AnyMsg m(Msg::Abrir);        // boxes a copy-constructible value
//   m.get<Msg>();                // pointer to it, or null for another type
//   std::move(m).unbox<Msg>();   // the value (another type ends the program)
#include <any>
#include <concepts>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "panico/panico.hpp"

namespace tessuri_compositor {

class AnyMsg {
 public:
  // An empty box; only a moved-from or default message is empty.
  AnyMsg() = default;
  template <class M>
    requires(!std::same_as<std::remove_cvref_t<M>, AnyMsg> && std::copy_constructible<std::remove_cvref_t<M>>)
  explicit AnyMsg(M&& m) : caja_(std::forward<M>(m)) {}

  bool has_value() const { return caja_.has_value(); }
  const std::type_info& type() const { return caja_.type(); }

  template <class M>
  const M* get() const { return std::any_cast<M>(&caja_); }
  template <class M>
  M* get() { return std::any_cast<M>(&caja_); }

  // The boxed value; a message of another type is a program error.
  template <class M>
  M unbox() && {
    M* p = std::any_cast<M>(&caja_);
    if (!p) panico::panic("mensaje de otro tipo");
    return std::move(*p);
  }

 private:
  std::any caja_{};
};

}  // namespace tessuri_compositor
