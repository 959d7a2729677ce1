# Helpers that fill the build tree's resource folder.  Everything in it is a
# symbolic link: to a Debian tool found on this machine, or to one of our own
# stand-in programs built under tools/.  Nothing is downloaded.

set(LOOMIA_TOOLS_X86 "${LOOMIA_RESOURCES_DIR}/Tools/x86_64")
set(LOOMIA_TOOLS_SHARED "${LOOMIA_RESOURCES_DIR}/Tools/shared")
set(LOOMIA_TOOLS_SYSTEM "${LOOMIA_RESOURCES_DIR}/Tools/system")
file(MAKE_DIRECTORY "${LOOMIA_TOOLS_X86}" "${LOOMIA_TOOLS_SHARED}" "${LOOMIA_TOOLS_SYSTEM}")

# loomia_link_system_tool(<folder> <name> <candidate>...)
# Links <folder>/<name> to the first candidate program found on the PATH.
# A tool that is not found is left out: running it then fails at launch with
# an error that names the missing path.
function(loomia_link_system_tool folder name)
    set(found "")
    foreach(candidate IN LISTS ARGN)
        unset(_prog CACHE)
        find_program(_prog NAMES ${candidate} NO_CACHE)
        if(_prog)
            set(found "${_prog}")
            break()
        endif()
    endforeach()
    if(found)
        file(CREATE_LINK "${found}" "${folder}/${name}" SYMBOLIC)
    else()
        file(REMOVE "${folder}/${name}")
        message(STATUS "Resource tool ${name}: none of '${ARGN}' found; left out")
    endif()
endfunction()

# loomia_link_installable_tool(<folder> <name> <installed-path>)
# Links <folder>/<name> to the program <name> found on the PATH, or else to
# <installed-path>, where its package puts it.  The link is made either way,
# so a program the user installs after the build is found without a rebuild;
# until then running it fails at launch with an error that names the path.
function(loomia_link_installable_tool folder name installed)
    unset(_prog CACHE)
    find_program(_prog NAMES ${name} NO_CACHE)
    if(NOT _prog)
        set(_prog "${installed}")
        message(STATUS "Resource tool ${name}: not installed yet; linked to ${installed}")
    endif()
    file(CREATE_LINK "${_prog}" "${folder}/${name}" SYMBOLIC)
endfunction()

# loomia_resource_tool(<target> <folder> <name>)
# Links <folder>/<name> to the built executable of <target> after each build.
# The targets are collected in the global property LOOMIA_RESOURCE_TARGETS so
# the test programs, which run them from the resource folder, build after them.
function(loomia_resource_tool target folder name)
    set_property(GLOBAL APPEND PROPERTY LOOMIA_RESOURCE_TARGETS ${target})
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E create_symlink "$<TARGET_FILE:${target}>" "${folder}/${name}"
        VERBATIM)
endfunction()
