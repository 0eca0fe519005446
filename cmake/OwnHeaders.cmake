# Each library exposes only its own headers. The headers listed among a library's sources are
# linked into an include folder of that library's own in the build tree, kept at their path in
# the source tree, so "data/linelist.h" is found exactly by what links bukvomes_data. The
# project root is never an include folder: a layer that reaches for a header of a layer it
# does not link fails to compile.
function(bukvomes_own_headers target)
    set(root ${CMAKE_BINARY_DIR}/include/${target})
    file(REMOVE_RECURSE ${root})  # a header taken off the list stops being reachable
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.h$")
    if(NOT sources)
        message(FATAL_ERROR "${target} lists no headers")
    endif()
    foreach(header IN LISTS sources)
        file(MAKE_DIRECTORY ${root}/${folder})
        file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${root}/${folder}/${header}
            SYMBOLIC)
    endforeach()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} INTERFACE ${root})
    else()
        target_include_directories(${target} PUBLIC ${root})
    endif()
endfunction()
