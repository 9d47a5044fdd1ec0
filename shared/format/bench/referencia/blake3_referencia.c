/* Built with the reference's renamed symbols: "blake3.h" here declares them. */
#include "blake3_referencia.h"

#include "blake3.h"

void kerlo_blake3_referencia_hash(const uint8_t* datos, size_t largo, uint8_t salida[32]) {
  blake3_hasher h;
  blake3_hasher_init(&h);
  blake3_hasher_update(&h, datos, largo);
  blake3_hasher_finalize(&h, salida, 32);
}

void kerlo_blake3_referencia_en_piezas(const uint8_t* datos, size_t largo, size_t pieza, uint8_t salida[32]) {
  blake3_hasher h;
  blake3_hasher_init(&h);
  for (size_t i = 0; i < largo; i += pieza) {
    blake3_hasher_update(&h, datos + i, largo - i < pieza ? largo - i : pieza);
  }
  blake3_hasher_finalize(&h, salida, 32);
}
