# One interface target carries the language level, the warnings and the sanitizers,
# so every library, program and test of the project is built the same way.
option(BUKVOMES_WERROR "Treat compiler warnings as errors" OFF)
option(BUKVOMES_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

add_library(bukvomes_options INTERFACE)
target_compile_features(bukvomes_options INTERFACE cxx_std_20)
target_compile_options(bukvomes_options INTERFACE
    -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Woverloaded-virtual)
if(BUKVOMES_WERROR)
    target_compile_options(bukvomes_options INTERFACE -Werror)
endif()
# GCC 12 sees overlapping copies in std::string's operator+ and in assigning a one-character
# literal where there are none, once it inlines them (-O2 and up; GCC bug 105329).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(bukvomes_options INTERFACE -Wno-restrict)
endif()
if(BUKVOMES_SANITIZE)
    target_compile_options(bukvomes_options INTERFACE
        -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_link_options(bukvomes_options INTERFACE -fsanitize=address,undefined)
endif()
# The fuzz targets' build: every library is instrumented for libFuzzer's coverage (clang only).
option(BUKVOMES_FUZZ "Build the libFuzzer targets in fuzz/ (needs clang)" OFF)
if(BUKVOMES_FUZZ)
    target_compile_options(bukvomes_options INTERFACE -fsanitize=fuzzer-no-link)
endif()
# Our bytes are Windows-1251, never UTF-8: every conversion to QString must be explicit.
target_compile_definitions(bukvomes_options INTERFACE
    QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
