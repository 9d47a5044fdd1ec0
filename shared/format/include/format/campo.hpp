#pragma once
// Reading one field of a record inside a decoder that returns std::expected.
#include <expected>

// Binds `var` to the result of `expr`; on failure returns that error from the
// enclosing decoder.
#define FORMAT_LEER(var, expr)                          \
  auto var = (expr);                                    \
  if (!var) return std::unexpected(var.error())
