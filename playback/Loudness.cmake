# Loudness of rendered songs (libebur128) and the normalisation of files to a set loudness.
pkg_check_modules(EBUR128 REQUIRED IMPORTED_TARGET libebur128)
add_library(ruvo_loudness STATIC
  ${CMAKE_CURRENT_LIST_DIR}/LoudnessMeter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LoudnessNormalise.cpp)
target_include_directories(ruvo_loudness PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(ruvo_loudness PUBLIC ruvo_sequencer PRIVATE PkgConfig::EBUR128)
set_target_properties(ruvo_loudness PROPERTIES AUTOMOC OFF)
