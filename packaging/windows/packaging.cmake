# What the Windows packages carry besides the program: the installers' writer of the
# machine-wide settings, which reads them with the program's own rules.
if(NOT WIN32)
    return()
endif()

add_executable(machinesettings ${CMAKE_CURRENT_LIST_DIR}/machinesettings.cpp)
target_link_libraries(machinesettings PRIVATE common advapi32)
