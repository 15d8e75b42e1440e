# The library's version, read from the file VERSION at the top of the source tree: the one place
# where it is written. ICGetVersion, the DLLs' VERSIONINFO resources, the CMake package's version
# file and the name of the zip that scripts/package writes all come from it.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../VERSION QZIC_VERSION LIMIT_COUNT 1)
if(NOT QZIC_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
  message(FATAL_ERROR "VERSION must read MAJOR.MINOR.PATCH, not '${QZIC_VERSION}'")
endif()
set(QZIC_VERSION_MAJOR ${CMAKE_MATCH_1})
set(QZIC_VERSION_MINOR ${CMAKE_MATCH_2})
set(QZIC_VERSION_PATCH ${CMAKE_MATCH_3})
if(QZIC_VERSION_MINOR GREATER 99)
  message(FATAL_ERROR "ICGetVersion reports MAJOR * 100 + MINOR, so MINOR stays below 100")
endif()
# What ICGetVersion returns: 18.0 is 1800.
math(EXPR QZIC_VERSION_NUMBER "${QZIC_VERSION_MAJOR} * 100 + ${QZIC_VERSION_MINOR}")

# A header for the library's own code: build/<config>/generated/qzic_version.h.
function(qzic_version_header target)
  set(dir ${CMAKE_BINARY_DIR}/generated)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/qzic_version.h.in ${dir}/qzic_version.h @ONLY)
  target_include_directories(${target} PRIVATE ${dir})
endfunction()

# A VERSIONINFO resource for a DLL or program of the project (windres).
function(qzic_version_resource target description)
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(QZIC_RC_FILE_NAME ${name}.exe)
    set(QZIC_RC_FILE_TYPE VFT_APP)
  else()
    set(QZIC_RC_FILE_NAME ${name}.dll)
    set(QZIC_RC_FILE_TYPE VFT_DLL)
  endif()
  set(QZIC_RC_DESCRIPTION "${description}")
  set(QZIC_RC_INTERNAL_NAME ${name})
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
