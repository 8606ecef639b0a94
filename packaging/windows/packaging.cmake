# What the Windows packages carry besides the program: the installers' helper, which
# reads the settings with the program's own rules.
if(NOT WIN32)
    return()
endif()

# The MSI's upgrade code, the same for every version so that a newer package replaces an
# older one; setup.exe looks for it too, to leave the MSI's installation to the MSI.
# scripts/package-windows reads it from the cache.
set(ENSAYOS_MSI_UPGRADE_CODE "6E2C4F0B-3D7A-4B8E-9A51-2F6D0C8B7E14" CACHE INTERNAL "The MSI's upgrade code")

add_executable(machinesettings ${CMAKE_CURRENT_LIST_DIR}/machinesettings.cpp)
target_link_libraries(machinesettings PRIVATE common advapi32 msi)
target_compile_definitions(machinesettings PRIVATE ENSAYOS_MSI_UPGRADE_CODE="${ENSAYOS_MSI_UPGRADE_CODE}")
