# What every target of the project is built with: the language standard and the
# warnings. Linked by each target rather than set for the whole directory tree, so that
# a target shows what it takes.
add_library(ensayos_common_config INTERFACE)
target_compile_features(ensayos_common_config INTERFACE cxx_std_20)
target_compile_options(ensayos_common_config INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor)
# Includes name their folder from the top of the tree ("data/dbsession.h"), so a reader
# sees the layer at the include.
target_include_directories(ensayos_common_config INTERFACE ${PROJECT_SOURCE_DIR})
