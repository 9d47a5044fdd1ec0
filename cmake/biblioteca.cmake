# One library per folder: public headers in include/, sources in src/ (any
# depth), GoogleTest files in tests/, benchmarks in bench/.
#
#   kerlo_biblioteca(NAME kerlo_f0 PUBLIC_DEPS ... DEPS fmt::fmt ... TEST_DEPS ...)
#
# PUBLIC_DEPS are the libraries the public headers include: users of the
# library get them too. DEPS only the sources use, and stay private (a static
# library still brings them to the final link). The library's own tests,
# support and benchmarks read its src/ headers, so they get both.
function(kerlo_biblioteca)
  cmake_parse_arguments(B "" "NAME" "PUBLIC_DEPS;DEPS;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE fuentes CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/src/*.c")
  if(NOT fuentes)
    add_library(${B_NAME} INTERFACE)
    target_include_directories(${B_NAME} INTERFACE "${CMAKE_CURRENT_SOURCE_DIR}/include")
    target_link_libraries(${B_NAME} INTERFACE ${B_PUBLIC_DEPS} ${B_DEPS})
  else()
    add_library(${B_NAME} STATIC ${fuentes})
    target_include_directories(${B_NAME}
      PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/include"
      PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/src")
    target_link_libraries(${B_NAME} PUBLIC ${B_PUBLIC_DEPS} PRIVATE ${B_DEPS})
    target_compile_options(${B_NAME} PRIVATE -Wall -Wextra)
  endif()
  set_property(TARGET ${B_NAME} PROPERTY KERLO_DEPS_PRIVADAS ${B_DEPS})

  # One test program per tests/*_test.cpp, so a test file being written
  # never stops the others from building; tests/apoyo/*.cpp is shared support.
  file(GLOB pruebas CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp")
  file(GLOB_RECURSE apoyo CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/apoyo/*.cpp")
  if(pruebas AND BUILD_TESTING)
    set(base_apoyo "")
    if(apoyo)
      add_library(${B_NAME}_apoyo STATIC ${apoyo})
      target_include_directories(${B_NAME}_apoyo PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/tests"
        "${CMAKE_CURRENT_SOURCE_DIR}/src")
      target_link_libraries(${B_NAME}_apoyo PUBLIC ${B_NAME} ${B_DEPS} ${B_TEST_DEPS} GTest::gtest GTest::gmock)
      target_compile_options(${B_NAME}_apoyo PRIVATE -Wall -Wextra)
      set(base_apoyo ${B_NAME}_apoyo)
    endif()
    foreach(prueba ${pruebas})
      get_filename_component(tallo "${prueba}" NAME_WE)
      set(exe ${B_NAME}_${tallo})
      add_executable(${exe} "${prueba}")
      target_include_directories(${exe} PRIVATE
        "${CMAKE_CURRENT_SOURCE_DIR}/src" "${CMAKE_CURRENT_SOURCE_DIR}/tests")
      target_link_libraries(${exe} PRIVATE ${B_NAME} ${B_DEPS} ${base_apoyo} ${B_TEST_DEPS}
        GTest::gtest_main GTest::gmock)
      target_compile_options(${exe} PRIVATE -Wall -Wextra)
      target_compile_definitions(${exe} PRIVATE
        KERLO_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
        KERLO_TEST_BIN="${CMAKE_CURRENT_BINARY_DIR}")
      # Tests that open real windows share one X display, where one test's
      # 1280x800 window would cover the pixels another reads back or take
      # the keyboard focus another's keys need: they take turns. They are the
      # ones that look for a display, themselves or through the X server or
      # screen reader fixtures of their support.
      file(READ "${prueba}" contenido)
      if(contenido MATCHES "\"DISPLAY\"|apoyo/x11\\.hpp|apoyo/lector\\.hpp")
        gtest_discover_tests(${exe} DISCOVERY_TIMEOUT 60 PROPERTIES RESOURCE_LOCK pantalla)
      else()
        gtest_discover_tests(${exe} DISCOVERY_TIMEOUT 60)
      endif()
    endforeach()
  endif()
endfunction()

# Benchmarks: every bench/*.cpp is its own program (Google Benchmark linked,
# each file brings its own main or BENCHMARK_MAIN()). Built, never run by tests.
function(kerlo_bancos NAME)
  cmake_parse_arguments(B "" "" "DEPS" ${ARGN})
  file(GLOB bancos CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/bench/*.cpp")
  get_property(privadas TARGET ${NAME} PROPERTY KERLO_DEPS_PRIVADAS)
  foreach(banco ${bancos})
    get_filename_component(tallo "${banco}" NAME_WE)
    add_executable(${NAME}_bench_${tallo} "${banco}")
    target_link_libraries(${NAME}_bench_${tallo} PRIVATE ${NAME} ${privadas} ${B_DEPS} benchmark::benchmark)
    target_include_directories(${NAME}_bench_${tallo} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/src")
    target_compile_options(${NAME}_bench_${tallo} PRIVATE -Wall -Wextra)
  endforeach()
endfunction()

# Whether this compiler can build the fuzz targets: a clang whose C++23
# mode compiles libstdc++'s <expected> (Debian 12's libstdc++ asks for the
# concepts of clang 19; clang 16 and older refuse it). Checked once; when the
# answer is no, the configure log says why and the targets are left out.
function(kerlo_fuzz_posible resultado)
  get_property(hecho GLOBAL PROPERTY KERLO_FUZZ_JUZGADO SET)
  if(NOT hecho)
    set(motivo "")
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      set(motivo "the compiler is ${CMAKE_CXX_COMPILER_ID}, not clang")
    else()
      include(CheckCXXSourceCompiles)
      set(CMAKE_REQUIRED_FLAGS "-std=c++2b")
      check_cxx_source_compiles("#include <expected>
int main() { std::expected<int, int> e = 1; return *e - 1; }" KERLO_FUZZ_EXPECTED_COMPILA)
      unset(CMAKE_REQUIRED_FLAGS)
      if(NOT KERLO_FUZZ_EXPECTED_COMPILA)
        set(motivo "clang ${CMAKE_CXX_COMPILER_VERSION} cannot compile libstdc++'s <expected>")
      endif()
    endif()
    if(motivo)
      message(STATUS "Fuzz targets left out: ${motivo}; configure with clang 19 or later "
                     "(-DCMAKE_CXX_COMPILER=clang++-19 -DCMAKE_C_COMPILER=clang-19) to build them")
      set_property(GLOBAL PROPERTY KERLO_FUZZ_JUZGADO OFF)
    else()
      message(STATUS "Fuzz targets: clang ${CMAKE_CXX_COMPILER_VERSION}")
      set_property(GLOBAL PROPERTY KERLO_FUZZ_JUZGADO ON)
    endif()
  endif()
  get_property(si GLOBAL PROPERTY KERLO_FUZZ_JUZGADO)
  set(${resultado} ${si} PARENT_SCOPE)
endfunction()

# A libFuzzer target, only with a compiler that passes kerlo_fuzz_posible.
# Built on request, never run by tests. The library's private sources are
# on its include path, for targets that reach an inner reader. The libraries
# in DEPS are built with the same coverage and sanitizers as the target
# (only in a tree where fuzz targets are possible): the fuzzer then sees the
# branches of the readers it feeds, and their bad reads stop it.
#
#   kerlo_fuzz(format_fuzz_compacto fuzz/compacto_fuzz.cpp DEPS format)
function(kerlo_fuzz NAME FUENTE)
  cmake_parse_arguments(F "" "" "DEPS" ${ARGN})
  kerlo_fuzz_posible(posible)
  if(NOT posible)
    return()
  endif()
  foreach(dep ${F_DEPS})
    if(TARGET ${dep})
      get_target_property(tipo ${dep} TYPE)
      get_target_property(hecho ${dep} KERLO_FUZZ_INSTRUMENTADA)
      if(tipo STREQUAL "STATIC_LIBRARY" AND NOT hecho)
        target_compile_options(${dep} PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
        target_link_options(${dep} INTERFACE -fsanitize=address,undefined)
        set_target_properties(${dep} PROPERTIES KERLO_FUZZ_INSTRUMENTADA ON)
      endif()
    endif()
  endforeach()
  add_executable(${NAME} "${FUENTE}")
  target_link_libraries(${NAME} PRIVATE ${F_DEPS})
  target_include_directories(${NAME} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/src")
  target_compile_options(${NAME} PRIVATE -Wall -Wextra -fsanitize=fuzzer,address,undefined)
  target_link_options(${NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
  set_target_properties(${NAME} PROPERTIES EXCLUDE_FROM_ALL ON)
endfunction()
