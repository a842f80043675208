# Playback control (open, play, stop, seek, close) and the frame clock: plain C++, no Qt.
add_library(ruvo_playback STATIC
  ${CMAKE_CURRENT_LIST_DIR}/PlaybackControl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FrameClock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OpenError.cpp)
target_include_directories(ruvo_playback PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(ruvo_playback PUBLIC ruvo_notetable ruvo_midi)
set_target_properties(ruvo_playback PROPERTIES AUTOMOC OFF)
