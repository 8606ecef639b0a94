# What every target of the project is built with: the language standard and the
# warnings. Linked by each target rather than set for the whole directory tree, so that
# a target shows what it takes.
add_library(ensayos_common_config INTERFACE)
target_compile_features(ensayos_common_config INTERFACE cxx_std_20)
target_compile_options(ensayos_common_config INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor)
# Includes name their folder from the top of the tree ("data/dbsession.h"), so a reader
# sees the layer at the include.
target_include_directories(ensayos_common_config INTERFACE ${PROJECT_SOURCE_DIR})

# Hardened in every build, not only in the packages: the program parses replies from a
# network server and settings files that a user may edit.
#
# _FORTIFY_SOURCE works only where the optimiser runs, and glibc warns about it in
# every file of a build without optimisation; a redefinition from the compiler's own
# defaults is removed first.
set(ENSAYOS_OPTIMISED $<NOT:$<CONFIG:Debug>>)
target_compile_options(ensayos_common_config INTERFACE
    -fstack-protector-strong -Wformat -Werror=format-security
    $<${ENSAYOS_OPTIMISED}:-U_FORTIFY_SOURCE$<SEMICOLON>-D_FORTIFY_SOURCE=2>)
if(WIN32)
    # mingw-w64's stack protector and fortified functions come from libssp, which the
    # packages ship beside the program (libssp-0.dll). Address-space randomisation with
    # 64-bit entropy, a stack and heap that never run code, and awareness of Terminal
    # Server are the image's flags; binutils sets them by default, said here so a
    # different linker cannot drop them. Control Flow Guard needs a compiler that emits
    # its checks, which gcc does not.
    target_link_options(ensayos_common_config INTERFACE
        -fstack-protector-strong
        -Wl,--dynamicbase -Wl,--high-entropy-va -Wl,--nxcompat
        $<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-Wl,--tsaware>)
else()
    # Debian's hardening=+all: besides the above, probes against a stack grown across a
    # guard page, the CET marks for indirect branches and returns, relocations made
    # read-only after start-up with every symbol bound then, and a position-independent
    # program for address-space randomisation.
    target_compile_options(ensayos_common_config INTERFACE -fstack-clash-protection -fcf-protection)
    target_link_options(ensayos_common_config INTERFACE -Wl,-z,relro -Wl,-z,now)
    set_property(TARGET ensayos_common_config PROPERTY INTERFACE_POSITION_INDEPENDENT_CODE ON)
endif()
