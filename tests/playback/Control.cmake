# Playback control and the frame clock, with fakes of the sequencer, the window and the modes.
ruvo_add_test(test_playback_control
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FrameClockTest.cpp ${CMAKE_CURRENT_LIST_DIR}/PlaybackControlTest.cpp
  LIBS ruvo_playback)
