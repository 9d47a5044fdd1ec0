/* The reference build of BLAKE3 (see blake3_referencia in cmake/blake3.cmake),
 * offered under names of its own so that a benchmark can link it beside
 * ours. Unkeyed, 32-byte digests. */
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The digest of `largo` bytes in one call. */
void kerlo_blake3_referencia_hash(const uint8_t* datos, size_t largo, uint8_t salida[32]);

/* The same digest, the bytes fed to one hasher `pieza` bytes at a time. */
void kerlo_blake3_referencia_en_piezas(const uint8_t* datos, size_t largo, size_t pieza, uint8_t salida[32]);

#ifdef __cplusplus
}
#endif
