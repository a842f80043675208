# The sequencer: our own event scheduler driving FluidSynth's synthesizer (no Qt).
add_library(ruvo_sequencer STATIC
  ${CMAKE_CURRENT_LIST_DIR}/EventSchedule.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MediaPlayer.cpp)
target_include_directories(ruvo_sequencer PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(ruvo_sequencer PUBLIC ruvo_midi ruvo_limiter PRIVATE ruvo_wav FluidSynth::libfluidsynth Threads::Threads)
set_target_properties(ruvo_sequencer PROPERTIES AUTOMOC OFF)
# ALSA, when present, lets the sound-device probe stay quiet on machines without a sound card.
pkg_check_modules(RUVO_ALSA QUIET IMPORTED_TARGET alsa)
if(RUVO_ALSA_FOUND)
  target_link_libraries(ruvo_sequencer PRIVATE PkgConfig::RUVO_ALSA)
  target_compile_definitions(ruvo_sequencer PRIVATE RUVO_HAVE_ALSA)
endif()
