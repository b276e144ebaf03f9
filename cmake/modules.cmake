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
    PROPERTIES TIMEOUT 120)
  # The environment is set once the tests are known: passed through the
  # discovery's PROPERTIES, every variable after the first would be read as
  # a property name.
  if(T_ENV)
    set(environment_script ${CMAKE_CURRENT_BINARY_DIR}/${target}_environment.cmake)
    file(WRITE ${environment_script}
         "set_tests_properties(\${${target}_TESTS} PROPERTIES ENVIRONMENT [==[${T_ENV}]==])\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${environment_script})
  endif()
endfunction()

# The object libraries of a library built in both editions, from `sources`:
# <prefix>_objects holds what both share, <prefix>_nuvex_objects and
# <prefix>_dorrin_objects the files of the nuvex/ and dorrin/ folders. Each
# includes the calling folder and links LIBS; DEFINITIONS stay private.
function(tess_edition_objects prefix)
  cmake_parse_arguments(E "" "" "SOURCES;LIBS;DEFINITIONS" ${ARGN})
  set(shared ${E_SOURCES})
  set(nuvex ${E_SOURCES})
  set(dorrin ${E_SOURCES})
  list(FILTER shared EXCLUDE REGEX "/(nuvex|dorrin)/")
  list(FILTER nuvex INCLUDE REGEX "/nuvex/")
  list(FILTER dorrin INCLUDE REGEX "/dorrin/")
  foreach(part IN ITEMS shared nuvex dorrin)
    if(part STREQUAL "shared")
      set(target ${prefix}_objects)
    else()
      set(target ${prefix}_${part}_objects)
    endif()
    add_library(${target} OBJECT ${${part}})
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${E_LIBS})
    if(E_DEFINITIONS)
      target_compile_definitions(${target} PRIVATE ${E_DEFINITIONS})
    endif()
    set_target_properties(${target} PROPERTIES
      CXX_VISIBILITY_PRESET hidden
      VISIBILITY_INLINES_HIDDEN ON)
  endforeach()
endfunction()
