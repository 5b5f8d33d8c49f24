# Fuzz build (clang only): every library gets libFuzzer's coverage hooks and
# the sanitizers; the harnesses alone link the fuzzer's own main.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "KESTROVA_FUZZ needs clang and its fuzzer runtime (CMAKE_CXX_COMPILER=clang++-14)")
endif()
if(KESTROVA_SANITIZE)
  message(FATAL_ERROR "KESTROVA_FUZZ brings its own sanitizers; leave KESTROVA_SANITIZE off")
endif()
set(KESTROVA_FUZZ_SAN_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
add_compile_options(-fsanitize=fuzzer-no-link ${KESTROVA_FUZZ_SAN_FLAGS})
add_link_options(${KESTROVA_FUZZ_SAN_FLAGS})
