# The install step's part of updating: the self-contained mark and the
# updater's configuration (feed address and public key), written at install
# time from the cache options.  The code holds neither.

if(LOOMIA_SELF_CONTAINED_INSTALL)
    get_filename_component(_prefix "${CMAKE_INSTALL_PREFIX}" REALPATH)
    foreach(_shared / /usr /usr/local /opt /app /snap)
        if(_prefix STREQUAL _shared)
            message(FATAL_ERROR "LOOMIA_SELF_CONTAINED_INSTALL needs a folder of its own, not ${_prefix}")
        endif()
    endforeach()
    install(CODE "file(WRITE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/loomia/self-contained\" \"app.vantly.loomia\\n\")")
endif()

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
    install(CODE "file(WRITE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/loomia/updates.json\" \"${_updates_json_escaped}\\n\")")
endif()
