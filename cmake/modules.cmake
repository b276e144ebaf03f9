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

# Splits the sources listed in `var` into those both editions share (left in
# `var`) and those of the editions' nuvex/ and dorrin/ folders (into
# <var>_nuvex and <var>_dorrin).
function(tess_split_editions var)
  set(shared ${${var}})
  set(nuvex ${shared})
  set(dorrin ${shared})
  list(FILTER nuvex INCLUDE REGEX "/nuvex/")
  list(FILTER dorrin INCLUDE REGEX "/dorrin/")
  list(FILTER shared EXCLUDE REGEX "/(nuvex|dorrin)/")
  set(${var} ${shared} PARENT_SCOPE)
  set(${var}_nuvex ${nuvex} PARENT_SCOPE)
  set(${var}_dorrin ${dorrin} PARENT_SCOPE)
endfunction()
