# The note table builder and the ruvo-notes tool that prints it.
ruvo_add_test(notetable_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/NoteTableTest.cpp
  LIBS ruvo_notetable LABELS tsan)
ruvo_add_test(ruvo_notes_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/RuvoNotesTest.cpp
  LIBS ruvo_notetable LABELS tsan)
add_dependencies(ruvo_notes_test ruvo-notes)
