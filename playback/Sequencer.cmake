# The scheduler: which event of the song goes out at which sample (pure C++, no FluidSynth).
add_library(ruvo_scheduler STATIC
  ${CMAKE_CURRENT_LIST_DIR}/EventSchedule.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EventScheduler.cpp)
target_include_directories(ruvo_scheduler PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(ruvo_scheduler PUBLIC ruvo_midi)
set_target_properties(ruvo_scheduler PROPERTIES AUTOMOC OFF)

# The sequencer: the scheduler driving FluidSynth's synthesizer (no Qt).
add_library(ruvo_sequencer STATIC
  ${CMAKE_CURRENT_LIST_DIR}/MediaPlayer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PresetPins.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChosenSoundFont.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LivePresetGate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoundFontLoader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SynthEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SynthOutput.cpp)
target_include_directories(ruvo_sequencer PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(ruvo_sequencer PUBLIC ruvo_scheduler ruvo_limiter PRIVATE ruvo_wav FluidSynth::libfluidsynth Threads::Threads)
set_target_properties(ruvo_sequencer PROPERTIES AUTOMOC OFF)
# ALSA, when present, lets the sound-device probe stay quiet on machines without a sound card.
pkg_check_modules(RUVO_ALSA QUIET IMPORTED_TARGET alsa)
if(RUVO_ALSA_FOUND)
  target_link_libraries(ruvo_sequencer PRIVATE PkgConfig::RUVO_ALSA)
  target_compile_definitions(ruvo_sequencer PRIVATE RUVO_HAVE_ALSA)
endif()
