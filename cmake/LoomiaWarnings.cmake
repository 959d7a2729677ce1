# Warning options for our own targets only; third-party code and generated
# sources keep their own. Call loomia_warnings(<target>) for every target we
# write.
option(LOOMIA_STRICT_WARNINGS "Add the stricter warnings (shadowing, casts, virtual mistakes)" ON)

function(loomia_warnings target)
    # Designated initializers leave the other members at their defaults on purpose.
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
    if(LOOMIA_STRICT_WARNINGS)
        target_compile_options(${target} PRIVATE -Wshadow
            "$<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor;-Woverloaded-virtual;-Wold-style-cast>")
        # clang has no useless-cast warning (the fuzz build uses clang).
        if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
            target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wuseless-cast>)
        endif()
    endif()
    if(LOOMIA_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
