# BLAKE3 from the reference C implementation that Debian ships inside
# librust-blake3-dev (scripts/setup installs it), compiled here like the
# grammars. On x86-64 each SIMD unit is built with its own flags and the
# library picks one at run time from the CPU's features; a unit the compiler
# cannot build is left out and the dispatcher never asks for it.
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

add_library(blake3_c STATIC
  "${BLAKE3_C}/blake3.c" "${BLAKE3_C}/blake3_dispatch.c" "${BLAKE3_C}/blake3_portable.c")
target_include_directories(blake3_c PUBLIC "${BLAKE3_C}")
set_target_properties(blake3_c PROPERTIES C_STANDARD 99 POSITION_INDEPENDENT_CODE ON)
target_compile_options(blake3_c PRIVATE -w -O3)

include(CheckCCompilerFlag)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86|x86)$")
  # name of the unit, its flags, the macro that turns it off in the dispatcher
  foreach(unidad "sse2|-msse2|BLAKE3_NO_SSE2" "sse41|-msse4.1|BLAKE3_NO_SSE41"
                 "avx2|-mavx2|BLAKE3_NO_AVX2" "avx512|-mavx512f -mavx512vl|BLAKE3_NO_AVX512")
    string(REPLACE "|" ";" partes "${unidad}")
    list(GET partes 0 nombre)
    list(GET partes 1 banderas)
    list(GET partes 2 apagado)
    string(MAKE_C_IDENTIFIER "BLAKE3_ACEPTA_${nombre}" resultado)
    check_c_compiler_flag("${banderas}" ${resultado})
    if(${resultado})
      set(fuente "${BLAKE3_C}/blake3_${nombre}.c")
      target_sources(blake3_c PRIVATE "${fuente}")
      separate_arguments(lista UNIX_COMMAND "${banderas}")
      set_source_files_properties("${fuente}" PROPERTIES COMPILE_OPTIONS "${lista}")
    else()
      target_compile_definitions(blake3_c PUBLIC ${apagado})
    endif()
  endforeach()
else()
  # Elsewhere the portable code only (NEON is off unless asked for).
  target_compile_definitions(blake3_c PUBLIC BLAKE3_NO_SSE2 BLAKE3_NO_SSE41 BLAKE3_NO_AVX2 BLAKE3_NO_AVX512)
endif()
