# Writes the resource folder's "Licenses": one document per tool group from
# the Debian packages' copyright files of the tools this build drives, the
# notes on our own stand-in tools, the icon set's licence, an overview of
# every tool with its package, version and source ("Liesmich.txt"), and all
# of them in one file ("Alle-Lizenzen.txt").  Run as a script at build time:
#   cmake -DOUT=<folder> -DSOURCE=<repository> -DVERSION=<loomia version> -P AssembleLicenses.cmake
# Nothing is downloaded: a package that is not installed is named as missing.

cmake_minimum_required(VERSION 3.25)

set(_doc "/usr/share/doc")
set(_notes "${SOURCE}/resources/licenses")
file(MAKE_DIRECTORY "${OUT}")

# _package_version(<package> <var>): the installed version, or "nicht installiert / not installed".
function(_package_version package var)
    execute_process(COMMAND dpkg-query -W -f=\${Version} ${package}
        OUTPUT_VARIABLE _v RESULT_VARIABLE _rc ERROR_QUIET)
    if(NOT _rc EQUAL 0 OR _v STREQUAL "")
        set(_v "nicht installiert / not installed")
    endif()
    set(${var} "${_v}" PARENT_SCOPE)
endfunction()

# _copyright(<package> <var>): the package's copyright file, or a note that it is missing.
function(_copyright package var)
    set(_file "${_doc}/${package}/copyright")
    if(EXISTS "${_file}")
        file(READ "${_file}" _text)
    else()
        set(_text "(${_file} fehlt auf dem Build-System / is missing on the build system)\n")
    endif()
    set(${var} "${_text}" PARENT_SCOPE)
endfunction()

# _document(<file> <title> <text>): writes one document with a title line.
function(_document file title text)
    file(WRITE "${OUT}/${file}.new" "${title}\n\n${text}")
    file(COPY_FILE "${OUT}/${file}.new" "${OUT}/${file}" ONLY_IF_DIFFERENT)
    file(REMOVE "${OUT}/${file}.new")
endfunction()

# Documents that are one Debian package's copyright file.
set(_debian_documents
    "7-Zip.txt|7zip|7-Zip (7zz)"
    "lzip.txt|lzip|Lzip"
    "brotli.txt|brotli|Brotli"
    "zstandard.txt|zstd|Zstandard"
    "lrzip.txt|lrzip|LRZIP"
    "unar.txt|unar|The Unarchiver / XADMaster (unar, lsar)")
foreach(entry IN LISTS _debian_documents)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 file)
    list(GET parts 1 package)
    list(GET parts 2 title)
    _package_version(${package} version)
    _copyright(${package} text)
    _document("${file}" "${title} – Debian-Paket ${package} ${version}" "${text}")
endforeach()

# The RAR tools: the user's own rar/unrar when installed, else our reader on unar.
file(READ "${_notes}/RAR-Werkzeug-Lizenz.in.txt" _rar)
foreach(package IN ITEMS rar unrar)
    if(EXISTS "${_doc}/${package}/copyright")
        _package_version(${package} version)
        _copyright(${package} text)
        string(APPEND _rar "\n\n==== ${package} ${version} (${_doc}/${package}/copyright) ====\n\n${text}")
    endif()
endforeach()
_document("RAR-Werkzeug-Lizenz.txt" "RAR-Archivwerkzeuge / RAR archive engines" "${_rar}")

# unshieldv3 links libdynamite: its copyright file follows our note.
file(READ "${_notes}/unshieldv3.in.txt" _unshield)
_package_version(libdynamite0 _dynamite_version)
_copyright(libdynamite0 _dynamite)
string(APPEND _unshield "\n\n==== libdynamite ${_dynamite_version} (${_doc}/libdynamite0/copyright) ====\n\n${_dynamite}")
_document("unshieldv3.txt" "unshieldv3 / libdynamite" "${_unshield}")
file(READ "${_notes}/blast.in.txt" _blast)
_document("blast.txt" "blast / Mark Adler" "${_blast}")

# The overview: every tool, its package, version and source.
file(READ "${_notes}/Liesmich.in.txt" _readme)
string(REPLACE "%VERSION%" "${VERSION}" _readme "${_readme}")
set(_tools
    "7zz|7zip|7-Zip.txt"
    "lzip|lzip|lzip.txt"
    "brotli|brotli|brotli.txt"
    "zstd|zstd|zstandard.txt"
    "lrzip|lrzip|lrzip.txt"
    "unar, lsar|unar|unar.txt"
    "bsdtar (tar)|libarchive-tools|Alle-Lizenzen.txt"
    "rar (nur falls installiert / only when installed)|rar|RAR-Werkzeug-Lizenz.txt"
    "unrar (nur falls installiert / only when installed)|unrar|RAR-Werkzeug-Lizenz.txt"
    "libdynamite (in unshieldv3)|libdynamite0|unshieldv3.txt")
foreach(entry IN LISTS _tools)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 tool)
    list(GET parts 1 package)
    list(GET parts 2 file)
    _package_version(${package} version)
    set(_source "–")
    if(EXISTS "${_doc}/${package}/copyright")
        file(STRINGS "${_doc}/${package}/copyright" _lines REGEX "^Source:")
        if(_lines)
            list(GET _lines 0 _source)
            string(REGEX REPLACE "^Source:[ \t]*" "" _source "${_source}")
        endif()
    endif()
    string(APPEND _readme "\n${tool}\n  Debian-Paket / package: ${package} ${version}\n"
        "  Quelle / source: ${_source}\n  Debian-Quellpaket / source package: apt-get source ${package}\n"
        "  Lizenztext / license text: ${file}\n")
endforeach()
file(READ "${_notes}/Liesmich-own.in.txt" _own)
string(APPEND _readme "\n${_own}")
_document("Liesmich.txt" "Loomia ${VERSION} – Übersicht und Quellen / Overview and sources" "${_readme}")

# Everything in one file, in the order of the documents list.
set(_all "")
foreach(file IN ITEMS Liesmich.txt RAR-Werkzeug-Lizenz.txt 7-Zip.txt lzip.txt brotli.txt zstandard.txt
                      lrzip.txt unar.txt unshieldv3.txt blast.txt)
    file(READ "${OUT}/${file}" text)
    string(APPEND _all "\n\n======== ${file} ========\n\n${text}")
endforeach()
_package_version(libarchive-tools version)
_copyright(libarchive-tools text)
string(APPEND _all "\n\n======== libarchive (bsdtar) – Debian-Paket libarchive-tools ${version} ========\n\n${text}")
file(READ "${SOURCE}/ui/icons/LICENSE-Lucide.txt" text)
string(APPEND _all "\n\n======== Lucide (Symbole / icons) ========\n\n${text}")
_document("Alle-Lizenzen.txt" "Alle Lizenztexte / All license texts" "${_all}")
