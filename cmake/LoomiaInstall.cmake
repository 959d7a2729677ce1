# The install folder: bin/loomia, the resource folder under share/loomia and
# the desktop's files (launcher, MIME types, icons, AppStream data).  The
# program finds ../share/loomia/Resources beside itself, so any prefix works.

include(GNUInstallDirs)

install(TARGETS loomia RUNTIME DESTINATION bin)

set(_loomia_linux "${CMAKE_SOURCE_DIR}/resources/linux")
install(CODE "
    set(LOOMIA_LAUNCHER_SOURCE \"${_loomia_linux}/app.vantly.loomia.desktop\")
    set(LOOMIA_INSTALL_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
    include(\"${CMAKE_SOURCE_DIR}/cmake/LoomiaInstallLauncher.cmake\")
")
install(FILES "${_loomia_linux}/app.vantly.loomia.mime.xml" DESTINATION share/mime/packages
        RENAME app.vantly.loomia.xml)
configure_file("${_loomia_linux}/app.vantly.loomia.metainfo.xml"
               "${CMAKE_BINARY_DIR}/resources-linux/app.vantly.loomia.metainfo.xml" @ONLY)
install(FILES "${CMAKE_BINARY_DIR}/resources-linux/app.vantly.loomia.metainfo.xml" DESTINATION share/metainfo)
install(FILES "${CMAKE_SOURCE_DIR}/resources/images/AppIconPreview.svg"
        DESTINATION share/icons/hicolor/scalable/apps RENAME app.vantly.loomia.svg)
foreach(_size IN LISTS LOOMIA_ICON_SIZES)
    install(FILES "${CMAKE_BINARY_DIR}/resources-linux/icons/${_size}/app.vantly.loomia.png"
            DESTINATION share/icons/hicolor/${_size}x${_size}/apps)
endforeach()

# The resource folder: everything the build's folder holds except its build
# files; links to system tools are made again, our own stand-ins (linked from
# the build tree) are copied in their place.
install(CODE "
    set(LOOMIA_BUILD_RESOURCES \"${LOOMIA_RESOURCES_DIR}\")
    set(LOOMIA_BUILD_TREE \"${CMAKE_BINARY_DIR}\")
    set(LOOMIA_INSTALL_RESOURCES \"\${CMAKE_INSTALL_PREFIX}/share/loomia/Resources\")
    include(\"${CMAKE_SOURCE_DIR}/cmake/LoomiaInstallResources.cmake\")
")
