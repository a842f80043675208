# The note table builder: pure C++ over the MIDI reader, shared by the program and the tools.
add_library(ruvo_notetable STATIC ${CMAKE_CURRENT_LIST_DIR}/NoteTable.cpp)
target_include_directories(ruvo_notetable PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(ruvo_notetable PUBLIC ruvo_midi PRIVATE Threads::Threads)
set_target_properties(ruvo_notetable PROPERTIES AUTOMOC OFF)
