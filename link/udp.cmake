# The UDP endpoint: POSIX sockets, its notifications through the platform's hidden window.
add_library(bukvomes_link STATIC UDP.cpp)
target_include_directories(bukvomes_link PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(bukvomes_link PUBLIC bukvomes_options bukvomes_platform bukvomes_packet)
