# Compiler settings shared by every target of the project.
add_library(ge_options INTERFACE)
target_compile_options(ge_options INTERFACE -Wall -Wextra)
target_include_directories(ge_options INTERFACE ${PROJECT_SOURCE_DIR})
# CI's builds (scripts/test.sh): warnings fail the build. A local that hides another
# local or a parameter, and an implicit conversion that may change a value (narrowing,
# float to integer, integer to float), are the mistakes these catch; a constructor
# parameter named after the member it sets is not flagged (-Wshadow=local, not the
# whole -Wshadow), nor are signed-unsigned mixes (-Wsign-conversion).
# GCC 12 warns of overlapping copies inside std::string's own inlined code at -O2 and
# above (a false positive of that compiler); Release builds of the tests hit it.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(ge_options INTERFACE -Wno-restrict)
endif()
if(GE_STRICT_WARNINGS)
  target_compile_options(ge_options INTERFACE -Werror -Wshadow=local -Wconversion)
endif()
# GCC leaves float-cast-overflow out of "undefined": a float from a file converted to
# an integer it does not fit is undefined behaviour that only this check sees.
if(GE_SANITIZE)
  target_compile_options(ge_options INTERFACE -fsanitize=address,undefined,float-cast-overflow
                                              -fno-omit-frame-pointer
                                              -fno-sanitize-recover=undefined,float-cast-overflow)
  target_link_options(ge_options INTERFACE -fsanitize=address,undefined,float-cast-overflow)
endif()
# The worker threads (particle steps and batches, pictures decoded and folders listed
# ahead, PSD rows, the audio library's load) under the race checker. It cannot share a
# build with AddressSanitizer.
if(GE_SANITIZE_THREADS)
  if(GE_SANITIZE)
    message(FATAL_ERROR "GE_SANITIZE_THREADS and GE_SANITIZE need builds of their own")
  endif()
  target_compile_options(ge_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(ge_options INTERFACE -fsanitize=thread)
endif()
# The plain versions of the SSE2 code (Core/Base/Simd.h), which every other processor
# runs: a build with them on this one tests them.
if(NOT GE_SIMD)
  target_compile_definitions(ge_options INTERFACE GE_NO_SIMD)
endif()

# ge_module(NAME SOURCES ... [LIBS ...]): one static library per engine module.
# A module whose list holds only headers is an interface library.
function(ge_module name)
  cmake_parse_arguments(M "" "" "SOURCES;LIBS" ${ARGN})
  set(cpp ${M_SOURCES})
  list(FILTER cpp INCLUDE REGEX "\\.(cpp|c)$")
  if(cpp)
    add_library(${name} STATIC ${M_SOURCES})
    target_link_libraries(${name} PUBLIC ge_options ${M_LIBS})
    # The test programs link every module through one shared library (tests/).
    set_property(GLOBAL APPEND PROPERTY GE_STATIC_MODULES ${name})
  else()
    add_library(${name} INTERFACE ${M_SOURCES})
    target_link_libraries(${name} INTERFACE ge_options ${M_LIBS})
  endif()
endfunction()
