// Every command-line tool ends with the same codes: 0 success, 1 bad arguments, 2 the input
// cannot be used (or the output cannot be written); a failure says why on standard error and
// names the file it concerns.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One command line and the result it must have. Name also becomes the test's name and part of its
// folder, so it must be unique and made of letters, digits or underscores.
struct TToolCase {
    const char* Name;
    const char* Tool;
    std::string Args;  // @DEMO the demo song, @NOTMIDI a text file, @OUT a fresh folder
    int Status;
    const char* Message;  // part of standard error ("" for success)
    // Where the tool's standard output goes. It is thrown away by default; a case that needs
    // failing writes names /dev/full, which reports a full disk.
    const char* Stdout = "/dev/null";
};

class ToolExitCode : public testing::TestWithParam<TToolCase> {};

// Builds a fresh folder, fills the placeholders in the arguments, runs the tool through the shell
// and compares its exit code and error text.
TEST_P(ToolExitCode, FollowsTheConvention) {
    const TToolCase& C = GetParam();
    const fs::path Work = fs::path(testing::TempDir()) / (std::string("exit_") + C.Name);
    // Clears what an aborted earlier run may have left, so old output cannot affect the result.
    fs::remove_all(Work);
    fs::create_directories(Work / "out");
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // tool reads it.
    std::ofstream(Work / "notes.txt") << "not a MIDI file\n";
    // A copy, because the parameter is const. It goes into the command without quotes so that the
    // shell splits it into separate arguments, which means that the paths put in must hold no
    // spaces.
    std::string Args = C.Args;
    for (const auto& [Key, Value] : std::vector<std::pair<std::string, std::string>>{
             {"@DEMO", std::string(RUVO_BIN_DIR) + "/demo.mid"},
             {"@NOTMIDI", (Work / "notes.txt").string()},
             {"@OUT", (Work / "out").string()}})
        for (size_t P; (P = Args.find(Key)) != std::string::npos;)
            Args.replace(P, Key.size(), Value);
    // Kept next to the "out" folder, not in it, so the tool's target folder starts out empty.
    const fs::path Err = Work / "stderr.txt";
    // The picture maker needs no display: Qt paints into images offscreen.
    const std::string Command = "QT_QPA_PLATFORM=offscreen '" + std::string(RUVO_BIN_DIR) + "/" +
                                C.Tool + "' " + Args + " >" + C.Stdout + " 2>'" + Err.string() +
                                "'";
    // The result is a wait status, not the exit code. WIFEXITED first rules out an end by a
    // signal, for which WEXITSTATUS would mean nothing.
    const int Raw = std::system(Command.c_str());
    ASSERT_TRUE(WIFEXITED(Raw)) << Command;
    std::stringstream Text;
    Text << std::ifstream(Err).rdbuf();
    EXPECT_EQ(WEXITSTATUS(Raw), C.Status) << Command << "\n" << Text.str();
    EXPECT_NE(Text.str().find(C.Message), std::string::npos) << Text.str();
    fs::remove_all(Work);
}

// "@OUT/absent.mid" names a file that is not created, and "@OUT/no/such" lies under a folder that
// does not exist; these give the missing-input and unwritable-output cases.
const TToolCase Cases[] = {
    {"NotesSummary", "ruvo-notes", "--summary @DEMO", 0, ""},
    {"NotesNoFile", "ruvo-notes", "", 1, "no file given"},
    {"NotesUnknownOption", "ruvo-notes", "--loud @DEMO", 1, "unknown option '--loud'"},
    {"NotesMissingFile", "ruvo-notes", "@OUT/absent.mid", 2, "absent.mid"},
    {"NotesNotMidi", "ruvo-notes", "@NOTMIDI", 2, "notes.txt"},
    {"NotesOutputFull", "ruvo-notes", "@DEMO", 2, "cannot write the output", "/dev/full"},
    {"RenderNoFile", "ruvo-render", "--out @OUT", 1, "no file given"},
    {"RenderBadMode", "ruvo-render", "@DEMO --out @OUT --mode 7", 1, "bad value '7' for --mode"},
    {"RenderMissingFile", "ruvo-render", "@OUT/absent.mid --out @OUT", 2, "absent.mid"},
    {"RenderNotMidi", "ruvo-render", "@NOTMIDI --out @OUT", 2, "notes.txt"},
    {"WavNoArguments", "ruvo-wav", "", 1, "usage: ruvo-wav"},
    {"WavBadTail", "ruvo-wav", "@DEMO @OUT/a.wav soon", 1, "not \"soon\""},
    {"WavMissingFile", "ruvo-wav", "@OUT/absent.mid @OUT/a.wav", 2, "absent.mid"},
    {"WavNotMidi", "ruvo-wav", "@NOTMIDI @OUT/a.wav", 2, "notes.txt"},
    {"WavUnwritable", "ruvo-wav", "@DEMO @OUT/no/such/folder.wav", 2, "no/such/folder.wav"},
#ifdef RUVO_HAVE_MAKE_PICTURES
    {"PicturesWritten", "ruvo-make-pictures", "@OUT", 0, ""},
    {"PicturesNoFolder", "ruvo-make-pictures", "", 1, "usage: ruvo-make-pictures"},
    {"PicturesUnwritable", "ruvo-make-pictures", "@OUT/no/such", 2, "no/such"},
#endif
};

INSTANTIATE_TEST_SUITE_P(, ToolExitCode, testing::ValuesIn(Cases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
