// Ids shared by the sample program's code and its resource script.
#pragma once

// Must equal "Class" in samples/product/NOTES.INF.
#define KNOTES_WINDOW_CLASS "KelmoraNotesMain"

#define IDI_KNOTES 1
#define IDM_SAVE 1
#define IDM_EXIT 2
