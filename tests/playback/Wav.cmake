# The WAV file writer.
ruvo_add_test(wav_writer_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/WavWriterTest.cpp
  LIBS ruvo_wav LABELS tsan)
