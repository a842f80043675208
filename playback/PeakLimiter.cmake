# The output limiter with the volume in front of it: pure C++, used by the sequencer.
add_library(ruvo_limiter STATIC ${CMAKE_CURRENT_LIST_DIR}/PeakLimiter.cpp)
target_include_directories(ruvo_limiter PUBLIC ${PROJECT_SOURCE_DIR})
set_target_properties(ruvo_limiter PROPERTIES AUTOMOC OFF)
