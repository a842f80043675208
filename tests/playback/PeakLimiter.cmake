# The output limiter: pure signal processing on buffers the test makes.
ruvo_add_test(peak_limiter_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/PeakLimiterTest.cpp
  LIBS ruvo_limiter LABELS tsan)
