# Warnings and sanitizers for every target of the project.
add_compile_options(-Wall -Wextra)

if(KD_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# ThreadSanitizer cannot share a process with AddressSanitizer: a build has one or the other.
if(KD_SANITIZE_THREAD)
  if(KD_SANITIZE)
    message(FATAL_ERROR "KD_SANITIZE_THREAD and KD_SANITIZE exclude each other; configure one of them")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  # GCC warns at each of Boost.Asio's handler fences, which ThreadSanitizer does not model; asio
  # hands handlers over under its own mutexes, which it does see.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-tsan)
  endif()
endif()

# Programs and shared libraries land in one runtime folder and find each other there.
set(KD_RUNTIME_DIR ${CMAKE_BINARY_DIR}/runtime)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${KD_RUNTIME_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${KD_RUNTIME_DIR}/bin)
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)
set(CMAKE_BUILD_RPATH "$ORIGIN")
set(CMAKE_INSTALL_RPATH "$ORIGIN")
