# Warning options for our own targets only; third-party code and generated
# sources keep their own. Call loomia_warnings(<target>) for every target we
# write.
option(LOOMIA_STRICT_WARNINGS "Add the stricter warnings (shadowing, casts, virtual mistakes)" OFF)

function(loomia_warnings target)
    # Designated initializers leave the other members at their defaults on purpose.
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
    if(LOOMIA_STRICT_WARNINGS)
        target_compile_options(${target} PRIVATE -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
                                                 -Wold-style-cast -Wuseless-cast)
    endif()
    if(LOOMIA_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
