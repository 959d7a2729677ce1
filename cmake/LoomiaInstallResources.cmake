# Runs at install time (see LoomiaInstall.cmake): copies the build's resource
# folder to LOOMIA_INSTALL_RESOURCES.  A link into the build tree is one of
# our programs and is copied as a file; any other link (a system tool) is
# made again as the same absolute link.

file(GLOB _entries RELATIVE "${LOOMIA_BUILD_RESOURCES}" "${LOOMIA_BUILD_RESOURCES}/*")
foreach(_entry IN LISTS _entries)
    if(_entry MATCHES "^(CMakeFiles|cmake_install\\.cmake|CTestTestfile\\.cmake|Makefile|Tools)$")
        continue()
    endif()
    file(INSTALL "${LOOMIA_BUILD_RESOURCES}/${_entry}" DESTINATION "${LOOMIA_INSTALL_RESOURCES}")
endforeach()

file(GLOB _tools RELATIVE "${LOOMIA_BUILD_RESOURCES}/Tools" "${LOOMIA_BUILD_RESOURCES}/Tools/*/*")
foreach(_tool IN LISTS _tools)
    set(_from "${LOOMIA_BUILD_RESOURCES}/Tools/${_tool}")
    get_filename_component(_folder "${LOOMIA_INSTALL_RESOURCES}/Tools/${_tool}" DIRECTORY)
    get_filename_component(_name "${_tool}" NAME)
    if(IS_SYMLINK "${_from}")
        file(READ_SYMLINK "${_from}" _target)
    else()
        set(_target "")
    endif()
    string(FIND "${_target}" "${LOOMIA_BUILD_TREE}/" _inBuild)
    if(_target STREQUAL "" OR _inBuild EQUAL 0)
        file(REAL_PATH "${_from}" _file)
        file(INSTALL "${_file}" DESTINATION "${_folder}" RENAME "${_name}" USE_SOURCE_PERMISSIONS)
    else()
        set(_link "$ENV{DESTDIR}${_folder}/${_name}")
        message(STATUS "Installing: ${_link} -> ${_target}")
        file(MAKE_DIRECTORY "$ENV{DESTDIR}${_folder}")
        file(CREATE_LINK "${_target}" "${_link}" SYMBOLIC)
    endif()
endforeach()
