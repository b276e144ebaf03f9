# The registry entries of a stand-in host installation, as the .reg text files
# winc reads: HKEY_LOCAL_MACHINE.reg names the installation folder,
# HKEY_CLASSES_ROOT.reg registers every class the edition's installation
# serves with the module in <prefix>/bin that serves it. The Dorrin host reads
# no installation key: its registry holds the class entries only.

include("${CMAKE_CURRENT_LIST_DIR}/class_list.cmake")

# Every file we write carries it; a file without it is someone else's and is
# never overwritten.
set(HOST_REG_MARKER "; Written by the stand-in host installer.")
set(HOST_REG_HEADER "Windows Registry Editor Version 5.00\n\n${HOST_REG_MARKER}\n")

# A .reg string value: backslashes and quotes escaped.
function(host_reg_string value out_var)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  set(${out_var} "\"${value}\"" PARENT_SCOPE)
endfunction()

# Fails, before anything is written, when a file the installer would replace
# belongs to someone else.
function(host_check_registry_dir dir)
  foreach(file HKEY_LOCAL_MACHINE.reg HKEY_CLASSES_ROOT.reg)
    set(path "${dir}/${file}")
    if(EXISTS "${path}")
      file(READ "${path}" old)
      string(FIND "${old}" "${HOST_REG_MARKER}" at)
      if(at EQUAL -1)
        # The installer stages the files elsewhere; name the folder the user gave.
        if(NOT "${HOST_REG_SHOWN_DIR}" STREQUAL "")
          set(path "${HOST_REG_SHOWN_DIR}/${file}")
        endif()
        message(FATAL_ERROR "${path} exists and was not written by the host installer; "
                            "move it away or choose another registry folder")
      endif()
    endif()
  endforeach()
endfunction()

# A .reg string holds no line break, and InstallDir must be absolute.
function(host_check_prefix prefix)
  if(NOT IS_ABSOLUTE "${prefix}")
    message(FATAL_ERROR "installation folder '${prefix}' is not an absolute path")
  endif()
  if(prefix MATCHES "[\r\n]")
    message(FATAL_ERROR "installation folder '${prefix}' contains a line break")
  endif()
endfunction()

# prefix: absolute installation folder; registry_dir: where the files go;
# edition: nuvex or dorrin.
function(host_write_registry prefix registry_dir class_list servers edition)
  host_check_prefix("${prefix}")
  string(REGEX REPLACE "/+$" "" prefix "${prefix}")
  host_read_class_list("${class_list}" "${servers}")
  file(MAKE_DIRECTORY "${registry_dir}")

  host_reg_string("${prefix}/" install_dir)
  set(hklm "${HOST_REG_HEADER}\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quorvane\\TessellonNuvex]\n")
  string(APPEND hklm "\"InstallDir\"=${install_dir}\n")

  set(hkcr "${HOST_REG_HEADER}")
  foreach(name IN LISTS HOST_CLASSES)
    set(server "${HOST_CLASS_${name}_SERVER}")
    set(only "${HOST_CLASS_${name}_EDITION}")
    if(server STREQUAL "-" OR NOT (only STREQUAL "" OR only STREQUAL edition))
      continue()
    endif()
    set(key "HKEY_CLASSES_ROOT\\CLSID\\{${HOST_CLASS_${name}_CLSID}}")
    host_reg_string("${HOST_CLASS_${name}_WHAT}" what)
    host_reg_string("${prefix}/bin/${server}.so" module)
    string(APPEND hkcr "\n[${key}]\n@=${what}\n\n[${key}\\InprocServer32]\n@=${module}\n")
  endforeach()

  host_check_registry_dir("${registry_dir}")
  if(NOT edition STREQUAL "dorrin")
    file(WRITE "${registry_dir}/HKEY_LOCAL_MACHINE.reg" "${hklm}")
  endif()
  file(WRITE "${registry_dir}/HKEY_CLASSES_ROOT.reg" "${hkcr}")
  # The user's own entries stay; only a missing file is made.
  if(NOT EXISTS "${registry_dir}/HKEY_CURRENT_USER.reg")
    file(WRITE "${registry_dir}/HKEY_CURRENT_USER.reg" "${HOST_REG_HEADER}")
  endif()
endfunction()
