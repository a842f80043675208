# WAV file writing: plain C++, for the offline render and any other writer of sound.
add_library(ruvo_wav STATIC ${CMAKE_CURRENT_LIST_DIR}/WavWriter.cpp)
target_include_directories(ruvo_wav PUBLIC ${PROJECT_SOURCE_DIR})
set_target_properties(ruvo_wav PROPERTIES AUTOMOC OFF)
