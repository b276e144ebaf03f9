# A shared library of ours: hidden visibility, no undefined symbols, RUNPATH $ORIGIN.
function(tess_module target)
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  if(NOT TESS_SANITIZE)
    target_link_options(${target} PRIVATE -Wl,-z,defs)
  endif()
endfunction()

# A loadable module named as shipped (no "lib" prefix), e.g. sablon_nuvex.so.
function(tess_plain_module target file_stem)
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${file_stem})
  tess_module(${target})
endfunction()

# A GoogleTest program whose every TEST runs in a process of its own.
function(tess_gtest target)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${target} ${T_SOURCES})
  target_link_libraries(${target} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  set_target_properties(${target} PROPERTIES BUILD_RPATH "${TESS_LIB_DIR}")
  gtest_discover_tests(${target}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "${T_ENV}" TIMEOUT 120)
endfunction()
