# Installation (GNUInstallDirs) and the Debian package (CPack).
include(GNUInstallDirs)

set(QORDA_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(QORDA_APP_ID example.pellam.gridlane)
set(QORDA_SHARE ${CMAKE_INSTALL_FULL_DATADIR}/qorda)
# The manual pages' and the metadata's date: SOURCE_DATE_EPOCH when set, so builds can repeat.
string(TIMESTAMP QORDA_MAN_DATE "%Y-%m-%d" UTC)
set(QORDA_RELEASE_DATE ${QORDA_MAN_DATE})

# The example views go beside the programs of the build tree too, where they look for them.
file(GLOB QORDA_VIEWS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/views/*.qrd)
foreach(view ${QORDA_VIEWS})
  get_filename_component(name ${view} NAME)
  configure_file(${view} ${CMAKE_BINARY_DIR}/share/qorda/views/${name} COPYONLY)
endforeach()

set(QORDA_GEN ${CMAKE_BINARY_DIR}/packaging)
configure_file(${QORDA_PACKAGING_DIR}/man/qorda.1.in ${QORDA_GEN}/qorda.1 @ONLY)
configure_file(${QORDA_PACKAGING_DIR}/man/qorda-cli.1.in ${QORDA_GEN}/qorda-cli.1 @ONLY)
configure_file(${QORDA_PACKAGING_DIR}/${QORDA_APP_ID}.metainfo.xml.in
               ${QORDA_GEN}/${QORDA_APP_ID}.metainfo.xml @ONLY)

# Debian wants the manual pages and the change log compressed, without a time stamp in the gzip
# header.
find_program(QORDA_GZIP gzip REQUIRED)
set(QORDA_GZIPPED)
foreach(file qorda.1 qorda-cli.1 changelog)
  if(file STREQUAL "changelog")
    set(from ${QORDA_PACKAGING_DIR}/debian/changelog)
  else()
    set(from ${QORDA_GEN}/${file})
  endif()
  add_custom_command(OUTPUT ${QORDA_GEN}/${file}.gz
    COMMAND ${QORDA_GZIP} -9nc ${from} > ${QORDA_GEN}/${file}.gz
    DEPENDS ${from} VERBATIM)
  list(APPEND QORDA_GZIPPED ${QORDA_GEN}/${file}.gz)
endforeach()
add_custom_target(qorda_packaging_files ALL DEPENDS ${QORDA_GZIPPED})

file(STRINGS ${QORDA_PACKAGING_DIR}/debian/changelog QORDA_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT QORDA_CHANGELOG_TOP MATCHES "^qorda \\(${PROJECT_VERSION}\\)")
  message(FATAL_ERROR "packaging/debian/changelog has no entry on top for version ${PROJECT_VERSION}")
endif()

install(TARGETS qorda-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET qorda)
  install(TARGETS qorda RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/demo/ DESTINATION ${CMAKE_INSTALL_DATADIR}/qorda/demo
        PATTERN "*.py" EXCLUDE PATTERN "README.md" EXCLUDE PATTERN "__pycache__" EXCLUDE)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/views/ DESTINATION ${CMAKE_INSTALL_DATADIR}/qorda/views)
install(FILES ${QORDA_PACKAGING_DIR}/${QORDA_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${QORDA_PACKAGING_DIR}/qorda-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME qorda.xml)
install(FILES ${QORDA_GEN}/${QORDA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${QORDA_PACKAGING_DIR}/icons/qorda.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${QORDA_PACKAGING_DIR}/icons/qorda-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME qorda.png)
endforeach()
install(FILES ${QORDA_GEN}/qorda.1.gz ${QORDA_GEN}/qorda-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${QORDA_PACKAGING_DIR}/completion/qorda-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${QORDA_PACKAGING_DIR}/debian/copyright ${QORDA_GEN}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/qorda)

# The Debian package. Its dependencies are what dpkg-shlibdeps finds in the two programs, and the
# packages of the three libraries that are opened by name when first needed (no link shows them).
set(QORDA_OPENED_PACKAGES)
find_program(QORDA_DPKG dpkg)
if(QORDA_DPKG)
  foreach(pair "msi;${QORDA_MSI_SONAME}" "xlsxwriter;${QORDA_XLSXWRITER_SONAME}" "hivex;${QORDA_HIVEX_SONAME}")
    list(GET pair 0 name)
    list(GET pair 1 soname)
    get_filename_component(dir ${qorda_lib_${name}} DIRECTORY)
    get_filename_component(real ${dir}/${soname} REALPATH)
    execute_process(COMMAND ${QORDA_DPKG} -S ${real} OUTPUT_VARIABLE owner ERROR_QUIET)
    if(owner MATCHES "^([^:,]+)")
      list(APPEND QORDA_OPENED_PACKAGES ${CMAKE_MATCH_1})
    endif()
  endforeach()
endif()
list(JOIN QORDA_OPENED_PACKAGES ", " CPACK_DEBIAN_PACKAGE_DEPENDS)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qorda)
set(CPACK_PACKAGE_VENDOR "Pellam Software")
set(CPACK_PACKAGE_CONTACT "Pellam Software <packages@pellam.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Windows registries, INI files and installer folders as tables")
# The extended description: CPack puts the summary before it and a space before every line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Gridlane shows parts of a Windows registry, INI files and software-installation
folders as tables: the software installed on a machine, its COM classes and
controls, installer components, INI files as section-by-key matrices, and the
installer files of a folder with their versions, titles and product codes.
The registry it reads is a Wine prefix, an offline Windows installation, a
folder of hive files, or its own demo registry.

qorda is the desktop program; qorda-cli prints any view as tab-separated text,
CSV or JSON for scripts.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://pellam.example/gridlane/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)

# cmake --build build --target package-deb: the package in build/.
add_custom_target(package-deb
  COMMAND ${CMAKE_CPACK_COMMAND} -G DEB --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake -B ${CMAKE_BINARY_DIR}
  DEPENDS qorda-cli qorda_packaging_files
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR} VERBATIM)
if(TARGET qorda)
  add_dependencies(package-deb qorda)
endif()
