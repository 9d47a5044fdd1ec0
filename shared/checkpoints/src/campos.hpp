#pragma once
// Field-by-field decoding (not installed).
#include <expected>

// Reads one field; on failure returns the reader's error from the enclosing
// decoder.
#define CAMPO_LEER(var, expr)                           \
  auto var = (expr);                                    \
  if (!var) return std::unexpected(var.error())
