# One INTERFACE target that carries the language standard, warnings and sanitizer flags for every target.
add_library(plovik_options INTERFACE)
target_compile_features(plovik_options INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)
target_compile_options(plovik_options INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual)
target_include_directories(plovik_options INTERFACE ${PROJECT_SOURCE_DIR})

set(PLOVIK_SANITIZE "" CACHE STRING "Sanitizers: empty, 'address;undefined' or 'thread'")
if(PLOVIK_SANITIZE)
    list(JOIN PLOVIK_SANITIZE "," _plovik_san)
    target_compile_options(plovik_options INTERFACE -fsanitize=${_plovik_san} -fno-omit-frame-pointer
        -fno-sanitize-recover=all)
    target_link_options(plovik_options INTERFACE -fsanitize=${_plovik_san})
endif()

if(PLOVIK_FUZZ)
    # The library is instrumented for coverage and sanitizers; the fuzz executables add libFuzzer's main.
    # Every sanitizer report must stop the run, or libFuzzer would not see it as a crash.
    target_compile_options(plovik_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
        -fno-sanitize-recover=all)
    target_link_options(plovik_options INTERFACE -fsanitize=address,undefined)
endif()

# ThreadSanitizer builds: every program carries the suppressions for ICU's uninstrumented internals.
function(plovik_add_tsan_suppressions target)
    if("thread" IN_LIST PLOVIK_SANITIZE)
        target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/TsanSuppressions.cpp)
    endif()
endfunction()
