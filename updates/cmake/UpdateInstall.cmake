# The install step's part of updating, the component "self-contained": the
# update helper, the self-contained mark, the release manifest and the
# updater's configuration (feed address and public key, from the cache
# options; the code holds neither).  With LOOMIA_SELF_CONTAINED_INSTALL it is
# part of every install; otherwise only when asked for, as the update tests do
# after a plain install into a folder of their own:
#   cmake --install build --prefix DIR --component self-contained

if(LOOMIA_SELF_CONTAINED_INSTALL)
    set(_self_contained_default "")
    get_filename_component(_prefix "${CMAKE_INSTALL_PREFIX}" REALPATH)
    foreach(_shared / /usr /usr/local /opt /app /snap)
        if(_prefix STREQUAL _shared)
            message(FATAL_ERROR "LOOMIA_SELF_CONTAINED_INSTALL needs a folder of its own, not ${_prefix}")
        endif()
    endforeach()
else()
    set(_self_contained_default EXCLUDE_FROM_ALL)
endif()

install(TARGETS loomia-update-helper RUNTIME DESTINATION bin
        COMPONENT self-contained ${_self_contained_default})

# The mark and the manifest; the prefix is checked again, as --prefix may name another one.
string(CONFIGURE [==[
    get_filename_component(_prefix "${CMAKE_INSTALL_PREFIX}" REALPATH)
    foreach(_shared / /usr /usr/local /opt /app /snap)
        if(_prefix STREQUAL _shared)
            message(FATAL_ERROR "a self-contained install needs a folder of its own, not ${_prefix}")
        endif()
    endforeach()
    file(WRITE "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/loomia/self-contained" "app.vantly.loomia\n")
    file(WRITE "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/loomia/release.json"
         "{\"version\":\"@PROJECT_VERSION@\",\"build\":\"@LOOMIA_BUILD_NUMBER@\"}\n")
]==] _self_contained_files @ONLY)
install(CODE "${_self_contained_files}" COMPONENT self-contained ${_self_contained_default})

if(NOT LOOMIA_UPDATE_FEED_URL STREQUAL "")
    if(NOT LOOMIA_UPDATE_FEED_URL MATCHES "^https://")
        message(FATAL_ERROR "LOOMIA_UPDATE_FEED_URL must be an https:// address")
    endif()
    string(LENGTH "${LOOMIA_UPDATE_PUBLIC_KEY}" _key_length)
    if(NOT _key_length EQUAL 44)
        message(FATAL_ERROR "LOOMIA_UPDATE_PUBLIC_KEY must be the base64 form of a 32-byte Ed25519 key")
    endif()
    set(_updates_json "{\"feed\": \"${LOOMIA_UPDATE_FEED_URL}\", \"publicKey\": \"${LOOMIA_UPDATE_PUBLIC_KEY}\"}")
    string(REPLACE "\"" "\\\"" _updates_json_escaped "${_updates_json}")
    install(CODE "file(WRITE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/loomia/updates.json\" \"${_updates_json_escaped}\\n\")"
            COMPONENT self-contained ${_self_contained_default})
endif()
