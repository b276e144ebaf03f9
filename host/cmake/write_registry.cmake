# Script mode: the registry files for an installation at PREFIX.
#   cmake -DPREFIX=<folder> -DREGISTRY_DIR=<folder> [-DHOST_REG_SHOWN_DIR=<folder>]
#         [-DEDITION=nuvex|dorrin] -P <build>/host/register_host.cmake
# HOST_REG_SHOWN_DIR: the folder to name in messages when REGISTRY_DIR is a
# staging copy of it.
# The configured copy in the build tree sets CLASS_LIST and HOST_SERVERS (a
# comma list, as it survives a build step's command line) and includes this.
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/host_registry.cmake")

foreach(var PREFIX REGISTRY_DIR CLASS_LIST HOST_SERVERS)
  if("${${var}}" STREQUAL "")
    message(FATAL_ERROR "write_registry.cmake needs ${var}")
  endif()
endforeach()
if("${EDITION}" STREQUAL "")
  set(EDITION nuvex)
elseif(NOT EDITION MATCHES "^(nuvex|dorrin)$")
  message(FATAL_ERROR "EDITION is nuvex or dorrin, not '${EDITION}'")
endif()
string(REPLACE "," ";" servers "${HOST_SERVERS}")
host_write_registry("${PREFIX}" "${REGISTRY_DIR}" "${CLASS_LIST}" "${servers}" "${EDITION}")
