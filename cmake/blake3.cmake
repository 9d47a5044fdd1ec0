# BLAKE3 from the reference C implementation that Debian ships inside
# librust-blake3-dev (scripts/setup installs it), compiled here like the
# grammars. On x86-64 each SIMD unit is the reference's own assembly where
# the toolchain assembles it (what the reference's builds use: faster than the
# same code compiled from intrinsics), else its intrinsics file built with
# its own flags, else left out; the library picks one at run time from the
# CPU's features, and the dispatcher never asks for a unit left out.
file(GLOB BLAKE3_C_CANDIDATOS LIST_DIRECTORIES true "/usr/share/cargo/registry/blake3-*/c")
set(BLAKE3_C "")
if(BLAKE3_C_CANDIDATOS)
  # The newest version when several are installed.
  list(SORT BLAKE3_C_CANDIDATOS COMPARE NATURAL ORDER DESCENDING)
  list(GET BLAKE3_C_CANDIDATOS 0 BLAKE3_C)
endif()
if(NOT BLAKE3_C OR NOT EXISTS "${BLAKE3_C}/blake3_dispatch.c")
  message(FATAL_ERROR "BLAKE3 C sources missing: run scripts/setup (librust-blake3-dev)")
endif()

# name of the unit, its intrinsics flags, the macro that turns it off
set(BLAKE3_UNIDADES "sse2|-msse2|BLAKE3_NO_SSE2" "sse41|-msse4.1|BLAKE3_NO_SSE41"
                    "avx2|-mavx2|BLAKE3_NO_AVX2" "avx512|-mavx512f -mavx512vl|BLAKE3_NO_AVX512")

set(BLAKE3_X86_64 OFF)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$" AND CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(BLAKE3_X86_64 ON)
endif()
set(BLAKE3_X86 OFF)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86|x86)$")
  set(BLAKE3_X86 ON)
endif()

# Whether the toolchain assembles the reference's x86-64 Unix unit `nombre`
# (System V ABI, ELF or Mach-O): checked once per unit, cached.
function(blake3_asm_acepta nombre resultado)
  set(var "BLAKE3_ASM_${nombre}")
  if(NOT DEFINED ${var})
    set(ok OFF)
    if(BLAKE3_X86_64 AND NOT WIN32 AND CMAKE_ASM_COMPILER_LOADED)
      set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
      try_compile(BLAKE3_ASM_PRUEBA_${nombre} "${CMAKE_BINARY_DIR}/blake3_asm/${nombre}"
        SOURCES "${BLAKE3_C}/blake3_${nombre}_x86-64_unix.S")
      set(ok ${BLAKE3_ASM_PRUEBA_${nombre}})
    endif()
    set(${var} ${ok} CACHE INTERNAL "BLAKE3 ${nombre} assembly unit assembles")
    if(ok)
      message(STATUS "BLAKE3 ${nombre}: assembly unit")
    endif()
  endif()
  set(${resultado} ${${var}} PARENT_SCOPE)
endfunction()

if(BLAKE3_X86_64 AND NOT WIN32)
  enable_language(ASM)
endif()

include(CheckCCompilerFlag)

# Adds the SIMD units to a target of the reference's sources. With ASM, a
# unit the toolchain assembles comes from its assembly file; without, or
# where it does not assemble, from its intrinsics file.
function(blake3_unidades objetivo)
  cmake_parse_arguments(U "ASM" "" "" ${ARGN})
  if(NOT BLAKE3_X86)
    # Elsewhere the portable code only (NEON is off unless asked for).
    target_compile_definitions(${objetivo} PUBLIC BLAKE3_NO_SSE2 BLAKE3_NO_SSE41 BLAKE3_NO_AVX2 BLAKE3_NO_AVX512)
    return()
  endif()
  foreach(unidad ${BLAKE3_UNIDADES})
    string(REPLACE "|" ";" partes "${unidad}")
    list(GET partes 0 nombre)
    list(GET partes 1 banderas)
    list(GET partes 2 apagado)
    set(asm OFF)
    if(U_ASM)
      blake3_asm_acepta(${nombre} asm)
    endif()
    if(asm)
      target_sources(${objetivo} PRIVATE "${BLAKE3_C}/blake3_${nombre}_x86-64_unix.S")
      continue()
    endif()
    string(MAKE_C_IDENTIFIER "BLAKE3_ACEPTA_${nombre}" resultado)
    check_c_compiler_flag("${banderas}" ${resultado})
    if(${resultado})
      set(fuente "${BLAKE3_C}/blake3_${nombre}.c")
      target_sources(${objetivo} PRIVATE "${fuente}")
      separate_arguments(lista UNIX_COMMAND "${banderas}")
      set_source_files_properties("${fuente}" TARGET_DIRECTORY ${objetivo} PROPERTIES COMPILE_OPTIONS "${lista}")
    else()
      target_compile_definitions(${objetivo} PUBLIC ${apagado})
    endif()
  endforeach()
endfunction()

add_library(blake3_c STATIC
  "${BLAKE3_C}/blake3.c" "${BLAKE3_C}/blake3_dispatch.c" "${BLAKE3_C}/blake3_portable.c")
target_include_directories(blake3_c PUBLIC "${BLAKE3_C}")
set_target_properties(blake3_c PROPERTIES C_STANDARD 99 POSITION_INDEPENDENT_CODE ON)
target_compile_options(blake3_c PRIVATE -w -O3)
blake3_unidades(blake3_c ASM)

# The reference build, for benchmarks to measure ours against in the same
# run: the same sources built as the reference's own x86-64 Unix build does
# (every SIMD unit from its assembly file, -O3). Its symbols are renamed with
# the prefix "referencia_" (a header of defines included into every unit,
# assembly too), so a program can link it beside blake3_c; `envoltura` is the
# C file that offers it to the benchmark. Left undefined where the
# assembly units do not assemble.
function(blake3_referencia NAME envoltura)
  foreach(nombre sse2 sse41 avx2 avx512)
    blake3_asm_acepta(${nombre} asm)
    if(NOT asm)
      return()
    endif()
  endforeach()
  set(simbolos blake3_version blake3_hasher_init blake3_hasher_init_keyed blake3_hasher_init_derive_key
    blake3_hasher_init_derive_key_raw blake3_hasher_update blake3_hasher_finalize blake3_hasher_finalize_seek
    blake3_hasher_reset blake3_compress_in_place blake3_compress_xof blake3_hash_many blake3_simd_degree
    blake3_compress_in_place_portable blake3_compress_xof_portable blake3_hash_many_portable)
  foreach(u sse2 sse41 avx2 avx512)
    list(APPEND simbolos blake3_hash_many_${u})
    if(NOT u STREQUAL "avx2")
      list(APPEND simbolos blake3_compress_in_place_${u} blake3_compress_xof_${u})
    endif()
  endforeach()
  set(defines "/* generated by cmake/blake3.cmake */\n")
  foreach(s ${simbolos})
    string(APPEND defines "#define ${s} referencia_${s}\n#define _${s} _referencia_${s}\n")
  endforeach()
  set(cabecera "${CMAKE_CURRENT_BINARY_DIR}/${NAME}_nombres.h")
  file(WRITE "${cabecera}" "${defines}")
  add_library(${NAME} STATIC "${envoltura}"
    "${BLAKE3_C}/blake3.c" "${BLAKE3_C}/blake3_dispatch.c" "${BLAKE3_C}/blake3_portable.c"
    "${BLAKE3_C}/blake3_sse2_x86-64_unix.S" "${BLAKE3_C}/blake3_sse41_x86-64_unix.S"
    "${BLAKE3_C}/blake3_avx2_x86-64_unix.S" "${BLAKE3_C}/blake3_avx512_x86-64_unix.S")
  target_include_directories(${NAME} PRIVATE "${BLAKE3_C}")
  target_include_directories(${NAME} INTERFACE "${CMAKE_CURRENT_SOURCE_DIR}/bench/referencia")
  set_target_properties(${NAME} PROPERTIES C_STANDARD 99 POSITION_INDEPENDENT_CODE ON)
  target_compile_options(${NAME} PRIVATE -w -O3 -include "${cabecera}")
  target_compile_definitions(${NAME} INTERFACE KERLO_BLAKE3_REFERENCIA=1)
endfunction()
