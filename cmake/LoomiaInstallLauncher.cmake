# Runs at install time (see LoomiaInstall.cmake): writes the launcher with
# the installed program's absolute path, so a prefix that is not on PATH
# (a folder in the user's home) still gives a launcher the desktop runs.
# LOOMIA_LAUNCHER_SOURCE: the launcher in the source tree;
# LOOMIA_INSTALL_PREFIX: the prefix being installed to.

set(_program "${LOOMIA_INSTALL_PREFIX}/bin/loomia")
# Exec takes a quoted argument where the path has a character the launcher
# format reserves; inside the quotes ", `, $ and \ are escaped, and every
# backslash is doubled once more by the file's string rules.  A per cent sign
# is a field code unless doubled.
set(_exec "${_program}")
string(REPLACE "%" "%%" _exec "${_exec}")
if(_exec MATCHES "[ \t\n\"'\\\\><~|&;$*?#()`]")
    string(REPLACE "\\" "\\\\\\\\" _exec "${_exec}")
    string(REPLACE "\"" "\\\\\"" _exec "${_exec}")
    string(REPLACE "`" "\\\\`" _exec "${_exec}")
    string(REPLACE "$" "\\\\$" _exec "${_exec}")
    set(_exec "\"${_exec}\"")
endif()
# TryExec is a plain path: only the string rules apply.
string(REPLACE "\\" "\\\\" _tryExec "${_program}")

file(READ "${LOOMIA_LAUNCHER_SOURCE}" _launcher)
# Plain replacements: a regular expression's replacement would take a
# backslash of the escapes above for one of its own.
string(REPLACE "\nExec=loomia " "\nExec=${_exec} " _launcher "${_launcher}")
string(REPLACE "\nTryExec=loomia\n" "\nTryExec=${_tryExec}\n" _launcher "${_launcher}")
set(_target "$ENV{DESTDIR}${LOOMIA_INSTALL_PREFIX}/share/applications/app.vantly.loomia.desktop")
message(STATUS "Installing: ${_target}")
file(WRITE "${_target}" "${_launcher}")
