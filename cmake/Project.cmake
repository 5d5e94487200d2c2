# Flags shared by every target of the project.
#
# All game text is GBK: sources are UTF-8 and every literal is compiled into GBK bytes.
add_library(kel_flags INTERFACE)
target_compile_options(kel_flags INTERFACE
  -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # Cutting a text to its fixed buffer with snprintf is deliberate throughout.
  target_compile_options(kel_flags INTERFACE -fexec-charset=GBK -Wno-format-truncation)
else()
  # clang knows no other execution character set than UTF-8: its compiles go through a
  # launcher that rewrites the literals of the preprocessed text in GBK.
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  foreach(_lang C CXX)
    set(_launch ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/clang_gbk.py)
    foreach(_l IN LISTS CMAKE_${_lang}_COMPILER_LAUNCHER)
      list(APPEND _launch --launcher ${_l})
    endforeach()
    set(CMAKE_${_lang}_COMPILER_LAUNCHER ${_launch} --)
  endforeach()
endif()

if(KEL_SANITIZE)
  set(_san -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_compile_options(kel_flags INTERFACE ${_san})
  target_link_options(kel_flags INTERFACE ${_san})
endif()

if(KEL_TSAN)
  if(KEL_SANITIZE)
    message(FATAL_ERROR "KEL_TSAN and KEL_SANITIZE cannot be combined: use separate build folders")
  endif()
  set(_tsan -fsanitize=thread -fno-omit-frame-pointer)
  target_compile_options(kel_flags INTERFACE ${_tsan})
  target_link_options(kel_flags INTERFACE ${_tsan})
endif()

# The fuzz build: the libraries carry the fuzzer's coverage and both sanitizers; the fuzz
# targets alone link libFuzzer's driver (fuzz/CMakeLists.txt).
if(KEL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KEL_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang)")
  endif()
  set(_fuzz -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  # Signed overflow and shifts are part of "undefined"; the integer checks add every implicit
  # conversion that loses value or changes sign, which damaged data reaches first.
  if(KEL_FUZZ_INTEGER)
    list(APPEND _fuzz -fsanitize=implicit-conversion -fno-sanitize-recover=implicit-conversion
         -fsanitize-ignorelist=${CMAKE_CURRENT_LIST_DIR}/integer-ignore.txt)
  endif()
  target_compile_options(kel_flags INTERFACE ${_fuzz})
  target_link_options(kel_flags INTERFACE -fsanitize=address,undefined)
endif()

# kel_library(name dir...): one static library from every source below the given folders.
function(kel_library name)
  set(_srcs)
  foreach(_dir IN LISTS ARGN)
    file(GLOB_RECURSE _found CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/${_dir}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${_dir}/*.c)
    list(APPEND _srcs ${_found})
  endforeach()
  if(NOT _srcs)
    # A layer whose folders are still empty: keep the target so dependants link.
    set(_empty ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${_empty} "")
    list(APPEND _srcs ${_empty})
  endif()
  add_library(${name} STATIC ${_srcs})
  target_link_libraries(${name} PUBLIC kel_flags)
endfunction()

# kel_floor(name dir deps...): one folder as a library of its own (main.cpp excluded: it is a
# program's entry), on the given floors below it. Its include path holds only a folder made
# for it in the build tree with a link to its own folder, so "dir/x.h" resolves for it and
# for every floor above, while a floor's header that is not on its path (one of a floor
# above) does not compile.
function(kel_floor name dir)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.c)
  list(FILTER _srcs EXCLUDE REGEX "/main\\.cpp$")
  add_library(${name} STATIC ${_srcs})
  set(_root ${CMAKE_BINARY_DIR}/floors/${name})
  file(MAKE_DIRECTORY ${_root})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${dir} ${_root}/${dir} SYMBOLIC)
  target_include_directories(${name} PUBLIC ${_root})
  target_link_libraries(${name} PUBLIC kel_flags ${ARGN})
endfunction()
