# The SDK that scripts/package zips: install rules of the component "sdk" (cmake --install
# build/win --component sdk) and the two import libraries, both made from the module-definition
# file so that they list exactly what the DLL exports:
#   lib/libqz34_ic.dll.a  for the mingw-w64 linker (GNU dlltool)
#   lib/qz34_ic.lib       for MSVC's link.exe and lld-link (llvm-dlltool, short import format)
function(qzic_sdk_package)
  find_program(QZIC_GNU_DLLTOOL NAMES x86_64-w64-mingw32-dlltool REQUIRED)
  find_program(QZIC_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 REQUIRED)
  set(def ${CMAKE_SOURCE_DIR}/control/qz34_ic.def)
  set(dir ${CMAKE_BINARY_DIR}/sdk/lib)
  add_custom_command(
    OUTPUT ${dir}/libqz34_ic.dll.a ${dir}/qz34_ic.lib
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${QZIC_GNU_DLLTOOL} --input-def ${def} --dllname qz34_ic.dll --output-lib ${dir}/libqz34_ic.dll.a
    COMMAND ${QZIC_LLVM_DLLTOOL} -m i386:x86-64 -d ${def} -D qz34_ic.dll -l ${dir}/qz34_ic.lib
    DEPENDS ${def}
    COMMENT "Import libraries from qz34_ic.def"
    VERBATIM)
  add_custom_target(qzic-import-libraries ALL DEPENDS ${dir}/libqz34_ic.dll.a ${dir}/qz34_ic.lib)

  set(dlls $<TARGET_FILE:qz34_ic>)
  if(TARGET qzsvggen)
    # The sibling library that writes SVG ships with the control and carries the same version.
    qzic_version_resource(qzsvggen "IC34 SVG generator")
    list(APPEND dlls $<TARGET_FILE:qzsvggen>)
  endif()
  install(FILES ${dlls} DESTINATION bin COMPONENT sdk)
  install(FILES ${dir}/libqz34_ic.dll.a ${dir}/qz34_ic.lib DESTINATION lib COMPONENT sdk)
  install(FILES ${CMAKE_SOURCE_DIR}/include/qz34_ic.h DESTINATION include COMPONENT sdk)
  install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION . COMPONENT sdk)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION docs COMPONENT sdk)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION examples COMPONENT sdk)

  include(CMakePackageConfigHelpers)
  set(cmake_dir ${CMAKE_BINARY_DIR}/sdk/cmake)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/package/qz34_icConfig.cmake.in ${cmake_dir}/qz34_icConfig.cmake @ONLY)
  # x64 only: the version file also refuses a 32-bit project (CMAKE_SIZEOF_VOID_P is recorded).
  write_basic_package_version_file(${cmake_dir}/qz34_icConfigVersion.cmake VERSION ${QZIC_VERSION}
                                   COMPATIBILITY SameMajorVersion)
  install(FILES ${cmake_dir}/qz34_icConfig.cmake ${cmake_dir}/qz34_icConfigVersion.cmake
          DESTINATION lib/cmake/qz34_ic COMPONENT sdk)
endfunction()
