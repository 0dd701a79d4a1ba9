// The sample product's KNotes.exe as a user meets it (run under Wine): it
// keeps the notes in its file, asks before unsaved notes are lost when its
// window is closed (as the setup and the uninstaller close it), and its
// library reads the language files the setup installs.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "samples/knotes/knotes_ids.h"
#include "samples/knotes/notes_library.h"
#include "support/process_support_win32.h"
#include "support/testutil.h"

namespace {

constexpr DWORD START_MS = 30000;
constexpr DWORD EXIT_MS = 30000;
[[maybe_unused]] const bool unmanaged = (PreferUnmanagedWindows("KNotes.exe"), true);

std::string Text(const std::string& path) {
    const Bytes bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// KNotes.exe on a notes file, with its window and edit control found.
struct Notes {
    Process process;
    HWND window = nullptr;
    HWND edit = nullptr;
    explicit Notes(const std::string& file) {
        if (!process.Start(WindowsPath(KNOTES_PATH), "\"" + file + "\"")) return;
        window = WaitForWindowOf(process.id(), KNOTES_WINDOW_CLASS, START_MS);
        if (window) edit = FindWindowExA(window, nullptr, "Edit", nullptr);
    }
    std::string EditText() const {
        char text[256] = {};
        SendMessageA(edit, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
        return text;
    }
    void Type(const char* text) const {
        SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
        SendMessageA(edit, EM_SETMODIFY, TRUE, 0);
    }
    // Closes the window as the setup does and answers the question, if one
    // comes; returns the question's text.
    std::string Close(int answer) {
        PostMessageA(window, WM_CLOSE, 0, 0);
        if (!answer) return "";
        HWND box = WaitForWindowOf(process.id(), "#32770", START_MS);
        if (!box) return "<no question>";
        const std::string question = MessageBoxText(box);
        PressButton(box, answer);
        return question;
    }
};

}  // namespace

TEST(SampleProgram, KeepsTheNotesAndAsksBeforeUnsavedOnesAreLost) {
    TempDir dir;
    const std::string file = dir.File("notes.txt");
    {
        Notes notes(file);
        ASSERT_NE(notes.edit, nullptr);
        EXPECT_EQ(notes.EditText(), "");
        notes.Type("first note");
        EXPECT_EQ(notes.Close(IDYES), "Save the changes to your notes?");
        EXPECT_EQ(notes.process.Wait(EXIT_MS), 0);
        EXPECT_EQ(Text(file), "first note");
    }
    {
        // Unchanged notes: it closes without a question.
        Notes notes(file);
        ASSERT_NE(notes.edit, nullptr);
        EXPECT_EQ(notes.EditText(), "first note");
        notes.Close(0);
        EXPECT_EQ(notes.process.Wait(EXIT_MS), 0);
    }
    {
        // Cancel keeps the window; No then drops the change.
        Notes notes(file);
        ASSERT_NE(notes.edit, nullptr);
        notes.Type("second note");
        EXPECT_NE(notes.Close(IDCANCEL), "<no question>");
        EXPECT_EQ(notes.process.Wait(1000), -1);
        EXPECT_TRUE(IsWindow(notes.window));
        EXPECT_NE(notes.Close(IDNO), "<no question>");
        EXPECT_EQ(notes.process.Wait(EXIT_MS), 0);
        EXPECT_EQ(Text(file), "first note");
    }
    {
        // The closing of older setups: WM_DESTROY straight away.
        Notes notes(file);
        ASSERT_NE(notes.window, nullptr);
        SendMessageA(notes.window, WM_DESTROY, 0, 0);
        EXPECT_EQ(notes.process.Wait(EXIT_MS), 0);
    }
}

TEST(SampleProgram, TheLibraryReadsEveryLanguageFile) {
    HMODULE library = LoadLibraryA(WindowsPath(NOTESED_PATH).c_str());
    ASSERT_NE(library, nullptr);
    auto load = reinterpret_cast<BOOL (*)(const char*, NotesTexts*)>(
        reinterpret_cast<void*>(GetProcAddress(library, "NotesLoadTexts")));
    ASSERT_NE(load, nullptr);
    const struct {
        const char* file;
        const char* save;
        const char* title;
    } cases[] = {
        {"Notes_US.LNG", "&Save", "Kelmora Notes"},
        {"Notes_DE.LNG", "&Speichern", "Kelmora Notizen"},
        {"Notes_IT.LNG", "&Salva", "Kelmora Note"},
        {"Notes_FR.LNG", "&Enregistrer", "Kelmora Notes"},  // UTF-16 with its byte-order mark
    };
    for (const auto& c : cases) {
        NotesTexts texts;
        const std::string path = WindowsPath(std::string(SETUPKIT_SOURCE_DIR) + "/samples/product/" + c.file);
        EXPECT_TRUE(load(path.c_str(), &texts)) << c.file;
        EXPECT_STREQ(texts.save, c.save) << c.file;
        EXPECT_STREQ(texts.title, c.title) << c.file;
        EXPECT_NE(texts.askSave[0], '\0') << c.file;
    }
    NotesTexts texts;
    EXPECT_FALSE(load("Z:\\no\\such\\Notes_XX.LNG", &texts));
    EXPECT_STREQ(texts.save, "&Save");
    FreeLibrary(library);
}
