# Installs the R package from a copy of its source into a private library,
# with the three libraries taken prebuilt from PREBUILT_DIR.
# Arguments: SOURCE, COPY_DIR, LIBRARY, PREBUILT_DIR, R, LOG, and EDITION
# (nuvex, the default, or dorrin).
file(REMOVE_RECURSE ${COPY_DIR})
file(MAKE_DIRECTORY ${COPY_DIR} ${LIBRARY})
file(COPY ${SOURCE} DESTINATION ${COPY_DIR} PATTERN "src/build" EXCLUDE PATTERN "*.so" EXCLUDE)
get_filename_component(package_name ${SOURCE} NAME)

# The source names the Nuvex edition's libraries; the Dorrin package is the
# same package loading and shipping the Dorrin ones.
if(EDITION STREQUAL "dorrin")
  foreach(file IN ITEMS NAMESPACE src/install.libs.R src/Makevars)
    set(path ${COPY_DIR}/${package_name}/${file})
    file(READ ${path} text)
    string(REPLACE "nimbrel_nuvex" "nimbrel" text "${text}")
    string(REPLACE "sablon_nuvex" "sablon" text "${text}")
    file(WRITE ${path} "${text}")
  endforeach()
endif()

# The install must not depend on the caller's registry: binding happens later,
# in tess_initialize, and loading the package needs none.
unset(ENV{WINC_REGISTRY_DIR})
set(ENV{TESS_PREBUILT_LIB_DIR} ${PREBUILT_DIR})
execute_process(
  COMMAND ${R} CMD INSTALL --no-docs --no-multiarch --library=${LIBRARY} ${COPY_DIR}/${package_name}
  OUTPUT_FILE ${LOG} ERROR_FILE ${LOG}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(READ ${LOG} log)
  message(FATAL_ERROR "R CMD INSTALL failed:\n${log}")
endif()
