# The notes reader's libFuzzer target (clang only). Included from a project
# that already has the model target (tallyhook-model) it adds just the
# target; on its own (see run-notes-reader-fuzz.sh) it builds the model with
# the fuzzer and the address and undefined-behaviour sanitizers.
if(NOT TARGET tallyhook-model)
  set(CMAKE_CXX_STANDARD 17)
  set(CMAKE_CXX_STANDARD_REQUIRED ON)
  if(NOT QT_VERSION)
    set(QT_VERSION 5)
  endif()
  find_package(Qt${QT_VERSION} 5.15 REQUIRED COMPONENTS Core)
  set(_fuzz_flags -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)
  add_compile_options(${_fuzz_flags} -g -O1)
  add_link_options(-fsanitize=address,undefined)
  add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/../../src/model ${CMAKE_CURRENT_BINARY_DIR}/model)
endif()

add_executable(fuzz-notes-reader ${CMAKE_CURRENT_LIST_DIR}/fuzz-notes-reader.cpp)
target_link_libraries(fuzz-notes-reader PRIVATE tallyhook-model)
target_compile_options(fuzz-notes-reader PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_options(fuzz-notes-reader PRIVATE -fsanitize=fuzzer,address,undefined)
