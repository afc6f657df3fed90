// setupbuild's checks: each bad script is refused (or warned about) with the
// exact place and words of its fault, and nothing is written.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/text.h"
#include "setup/extension_record_table.h"
#include "tools/builder/code_page.h"
#include "tools/builder/script_reader.h"
#include "tools/builder/setupbuild.h"
#include "tools/builder/tool_version.h"
#include "tools/builder/unclosed_string.h"
#include "tools/posix/posix_system.h"

namespace suite {
namespace {

// These three lines open nearly all test scripts, so they fix the places in the expected messages.
// They end with a line feed: whatever a case appends starts on the script's fourth line, still
// inside [product]. A key added there belongs to the product until a new table header follows.
const std::string Product = R"([product]
name = "Demo"
install_directory = "%ProgramFiles%\\Demo\\"
)";

// A component without its source, and one with the usual source.
const std::string Component = R"(
[[component]]
name = "Program"
destination = "%Install%\\"
)";
const std::string Files = Component + "source = \"files\"\n";

// One script with the outcome it must have. Despite the name, it also describes scripts that
// build: those set exitCode to ExitDone and list just their warnings, or no messages at all when
// the build must stay silent.
struct BadScript {
    const char* name;
    std::string script;                  // "{dir}" stands for the test's folder
    std::vector<std::string> messages;   // "{}" stands for the script's path, "{dir}" for the folder
    // A case that stops after its messages is expected to be refused. A script that only warns has
    // to say ExitDone itself.
    int exitCode = ExitFailed;
    // These go behind the fixed arguments of the build command, so a case can add switches such as
    // --werror or a -D definition.
    std::vector<std::string> options;
    // Empty for a script directly in the test's folder. A case that sets it needs a folder the
    // fixture has already made, since writing the script creates none.
    std::string folder;                  // the script's folder below the test's
};

// The stream is a temporary that is closed at the end of the statement, so the text is on disk
// before the next call reads it. Binary mode keeps the bytes as given. The parent folder must
// exist already, because no folder is created here.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The files of a setup folder's first pack, read back through dump into
// `dumpFolder`: each one's path (with "/") and text.
std::map<std::string, std::string> PackedFiles(BuilderSystem& system, const std::string& setupFolder,
                                               const std::string& dumpFolder) {
    // Being a map, it compares equal whatever order the folder scan yields the files in.
    std::map<std::string, std::string> files;
    std::ostringstream out, err;
    // Going through dump means the tests compare what can be got back out of the pack, not what
    // the builder says it has put in.
    if (RunSetupBuild({"dump", setupFolder, "-o", dumpFolder}, system, out, err) != ExitDone) {
        // ADD_FAILURE marks the test failed and lets it go on. The ASSERT macros cannot be used in
        // a function that returns a value, so the caller gets an empty map here.
        ADD_FAILURE() << "no dump of " << setupFolder << ": " << err.str();
        return files;
    }
    // The dump keeps each pack's files in a folder named by the pack's number; the first pack's
    // tree is the one read.
    const std::filesystem::path root = dumpFolder + "/files/1";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        // The recursive iterator yields folders as well as files, and the map holds files only. An
        // empty folder in a pack would thus go unnoticed.
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        // The key is the path below the pack's root, with "/" on any platform, for example
        // "sub/d.txt", so expected maps can be written down without the temporary folder's name.
        files[entry.path().lexically_relative(root).generic_string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The next call may use the same dump folder. Files left in it would otherwise be counted as
    // part of the later pack.
    std::filesystem::remove_all(dumpFolder);
    return files;
}

// Source folders with links: "linked" holds only links that stay within it
// (a file link, folder links back to itself and to its parent, a pair of
// links to each other), "outfile" a link to a file of "outside", and
// "outdir" a link to "outside" itself.
void MakeLinkedSources(const std::string& root) {
    // mkdir makes one level at a time, so a parent has to stand before its child in this list:
    // "outside" before "outside/deep", "linked" before "linked/sub".
    for (const char* folder : {"outside", "outside/deep", "linked", "linked/sub", "outfile", "outdir"})
        mkdir((root + "/" + folder).c_str(), 0777);
    // Each file's text is short and tells where it came from. When a link is packed under its own
    // name, the text shows which file was really read: "out.txt" holding "x" came from
    // outside/x.txt.
    WriteText(root + "/outside/x.txt", "x");
    WriteText(root + "/outside/deep/y.txt", "y");
    WriteText(root + "/linked/own.txt", "own");
    WriteText(root + "/linked/sub/d.txt", "d");
    WriteText(root + "/outfile/a.txt", "a");
    WriteText(root + "/outdir/a.txt", "a");
    // Each pair is the link's target and then the link. A relative target is resolved from the
    // folder the link lies in, not from the root: "../own.txt" in linked/sub/back.txt leads to
    // linked/own.txt, and "." in linked/self leads to linked itself.
    const std::pair<const char*, const char*> links[] = {
        {"own.txt", "linked/inner.txt"}, {"../own.txt", "linked/sub/back.txt"}, {".", "linked/self"},
        {"..", "linked/sub/up"},         {"l2", "linked/l1"},                  {"l1", "linked/l2"},
        {"../outside/x.txt", "outfile/out.txt"}, {"../outside", "outdir/ext"}};
    // ASSERT_EQ leaves this function at the first link that cannot be made, which is why it
    // returns void. It does not stop the fixture that called it; the test is marked as failed and
    // the set-up carries on.
    for (const auto& [target, link] : links) ASSERT_EQ(symlink(target, (root + "/" + link).c_str()), 0) << link;
}

// Runs one build per BadScript in a folder shared by all cases of an instantiation. The cases only
// read the common sources; each adds a script of its own and removes its output, so they do not
// depend on the order they run in.
class SetupBuildChecks : public ::testing::TestWithParam<BadScript> {
protected:
    // Runs once before the first case of an instantiation, not before each case. The files made
    // here must therefore be left unchanged by the cases.
    static void SetUpTestSuite() {
        // mkdtemp writes the name it has chosen over the six X, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/setupbuild-checks-XXXXXX";
        folder_ = mkdtemp(pattern);
        mkdir((folder_ + "/files").c_str(), 0777);
        mkdir((folder_ + "/files/doc").c_str(), 0777);
        Write("files/a.txt", "a");
        Write("files/doc/b.txt", "b");
        mkdir((folder_ + "/names").c_str(), 0777);
        Write("names/\xd0\xb6.txt", "zhe");        // a Cyrillic letter, not in code page 1252
        Write("S.exe", "MZ");
        Write("U.exe", "MZ");
        Write("logo.bmp", "not a picture");
        // The doubled escapes leave two backslashes in the script, which a TOML basic string reads
        // as one. The fault sits in this included file, so the message must name this file and its
        // position 2:9, not the script that includes it.
        Write("more.toml", "[programs]\nfinal = \"%Windir%\\\\x.exe\"\n");
        // Sets a key that Product sets too. The set_twice case includes it and expects the message
        // to give both places, with this one as name.toml:2:8.
        Write("name.toml", "[product]\nname = \"Other\"\n");
        // A harmless file to include. What matters is where it lies relative to the including
        // script: above "scripts", but in the same folder as a script at the top.
        Write("level.toml", "[build]\nlevel = 5\n");
        mkdir((folder_ + "/parts").c_str(), 0777);
        // The path is relative to part.toml, not to the script that includes it: from "parts" it
        // leads back to level.toml in the test's folder. A top-level script that includes
        // part.toml stays within its own folder, so include_within expects no warning despite the
        // "..".
        Write("parts/part.toml", "include = \"../level.toml\"\n");
        mkdir((folder_ + "/scripts").c_str(), 0777);
        // Names that Windows takes for one: within a folder, and against files/doc/b.txt.
        for (const char* folder : {"cased", "upper", "upper/DOC"}) mkdir((folder_ + "/" + folder).c_str(), 0777);
        // Both names can exist side by side only on a file system that tells case apart, which
        // these tests need. The builder has to notice the clash that would come up on the target
        // computer.
        Write("cased/License.TXT", "L");
        Write("cased/license.txt", "l");
        Write("upper/DOC/B.TXT", "B");
        MakeLinkedSources(folder_);
        // A file dated 2039, after the last date a pack can hold.
        mkdir((folder_ + "/late").c_str(), 0777);
        Write("late/x.txt", "x");
        // The entries are the access time and the modification time. 2200000000 seconds is beyond
        // 2147483647, the largest value of a signed 32-bit count, which falls in 2038.
        const struct timeval times[2] = {{2200000000, 0}, {2200000000, 0}};
        utimes((folder_ + "/late/x.txt").c_str(), times);
    }
    static void TearDownTestSuite() { std::system(("rm -rf " + folder_).c_str()); }

    static void Write(const std::string& name, const std::string& text) { WriteText(folder_ + "/" + name, text); }

    // Static because the suite's set-up runs before there is a fixture object. Each instantiation
    // of the tests assigns it anew with a folder of its own.
    static std::string folder_;
};
std::string SetupBuildChecks::folder_;

// Writes the case's script, builds it within this process and compares all that arrives on the
// error stream, so an additional, missing or reordered message fails the case as much as a wrong
// word does.
TEST_P(SetupBuildChecks, NamesThePlaceOfEachFault) {
    const BadScript& c = GetParam();
    // The script's file is named after the case, so scripts do not overwrite each other. It shares
    // the folder with the fixture's own files: a case without a folder must not be called "more",
    // "name" or "level", or it would replace the file that others include.
    const std::string name = (c.folder.empty() ? "" : c.folder + "/") + c.name + ".toml";
    const std::string script = folder_ + "/" + name;
    // The temporary folder's name is not known when the table of cases is built, so an absolute
    // path in a script is written as "{dir}" and filled in here.
    Write(name, ReplaceAll(c.script, "{dir}", folder_));
    // With -q the build leaves out its line about each pack, which would otherwise follow the
    // warnings on the error stream and spoil the comparison.
    std::vector<std::string> args = {"build", script, "-o", folder_ + "/out", "--setup-exe", folder_ + "/S.exe",
                                     "--uninstall-exe", folder_ + "/U.exe", "-q"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    auto system = MakePosixSystem();
    std::ostringstream out, err;
    // EXPECT, not ASSERT: even with a wrong exit code the messages are still compared, and the
    // output folder is removed at the end.
    EXPECT_EQ(RunSetupBuild(args, *system, out, err), c.exitCode);

    std::string expected;
    // A copy, because the placeholders are filled in within the string while the table of cases is
    // const.
    for (std::string m : c.messages) {
        // Only the bare "{}" is the script's path. A longer mark such as the "{file}" in the
        // message about the sign command does not match and stays as literal text. The search
        // starts from the front each time, so it ends only because the path put in contains no
        // "{}" itself.
        for (std::size_t at; (at = m.find("{}")) != std::string::npos;) m.replace(at, 2, script);
        m = ReplaceAll(m, "{dir}", folder_);
        // "{more}" and "{name}" stand for the fixture's included files, for messages that point
        // into them. One message can use both kinds: in set_twice, "{}" gives the place of the
        // second setting and "{name}" that of the first.
        for (const char* other : {"more", "name"}) {
            const std::string mark = std::string("{") + other + "}";
            for (std::size_t at; (at = m.find(mark)) != std::string::npos;)
                m.replace(at, mark.size(), folder_ + "/" + other + ".toml");
        }
        // Each message takes a line, in the order of the case's list. With no messages the
        // expected text is empty, so the build has to be silent.
        expected += m + "\n";
    }
    // Compared as one text instead of searching for each message, so that unexpected messages are
    // caught too.
    EXPECT_EQ(err.str(), expected);
    struct stat st;
    // The output folder must be there exactly when the build succeeded. A refused script has to
    // leave nothing behind, even when its fault was only a warning that --werror turned into an
    // error.
    EXPECT_EQ(stat((folder_ + "/out").c_str(), &st) == 0, c.exitCode == ExitDone);
    // The next case shares the folder, and its check for a missing output would fail if this one
    // were left.
    std::system(("rm -rf '" + folder_ + "/out'").c_str());
}

// What is said about the fixture's links out of "outfile" and "outdir".
const std::string FileLinkOut = "\"out.txt\" in outfile is a link to {dir}/outside/x.txt, outside the source folder";
// Only the part common to refusal and warning. It still holds "{dir}", which the test replaces
// once the folder exists.
const std::string FolderLinkOut =
    "\"ext\" in outdir is a link to the folder {dir}/outside, outside the source folder";
// The strings below are joined from those above. Objects of one source file are initialised from
// top to bottom, so the parts must stay above the texts that use them, and all of them above the
// table of cases.
const std::string FileLinkRefused = FileLinkOut + ": setupbuild follows no link out of a component's source; put "
                                                  "the file itself into outfile, or let --follow-links pack what the "
                                                  "link names";
const std::string FolderLinkRefused = FolderLinkOut + ": setupbuild follows no link out of a component's source; "
                                                      "put the folder itself into outdir, or let --follow-links pack "
                                                      "what the link names";
// With --follow-links the same finding is a warning with this ending; with --werror added it is an
// error, still with this ending and not the refusal's.
const std::string FileLinkFollowed = FileLinkOut + "; --follow-links packs that file";
const std::string FolderLinkFollowed = FolderLinkOut + "; --follow-links packs the files in it";

const BadScript Cases[] = {
    {"syntax", Product + "name2 = \n",
     {"{}:4:9: error: Error while parsing key-value pair: expected value, saw '\\n'"}},
    {"misspelt", R"([product]
name = "Demo"
instal_directory = "C:\\Demo\\"
install_directory = "C:\\Demo\\"
)" + Files,
     {"{}:3:1: error: unknown key \"instal_directory\" in [product]; did you mean \"install_directory\"?"}},
    {"unknown_table", Product + Files + "[shortcuts]\nx = 1\n",
     {"{}:9:2: error: unknown key \"shortcuts\" in the script"}},
    {"no_backslash", R"([product]
name = "Demo"
install_directory = "%ProgramFiles%\\Demo"
[[component]]
name = "Program"
source = "files"
destination = "%Install%"
)",
     {"{}:3:21: error: install_directory must end in a backslash once its macros are expanded",
      "{}:7:15: error: the destination of component 1 must end in a backslash once its macros are expanded: entry "
      "names are appended to it"}},
    {"unknown_macro", Product + Files + "program = \"%Instal%\\\\setup.exe\"\n",
     {"{}:9:11: error: program in component 1: %Instal% is not a directory macro (they are %Language%, %Windows%, "
      "%WindowsSystem%, %PureBasic%, %Mirto%, %ProgramFiles%, %Install%, %Current%, %Temp% and %'%)",
      "{}:9:11: warning: component 1 runs a program, so the installer records none of its files: outside %Temp% "
      "they stay on the computer when the product is uninstalled"}},
    {"default_not_listed", Product + Files + "[languages]\nuse = [\"English\"]\ndefault = \"Deutsch\"\n",
     {"{}:11:11: error: the default language \"Deutsch\" is not in the list of [languages] use"}},
    {"log_line_break", Product + Files + "[language.English]\nuninstall_close = \"Close\\nnow\"\n",
     {"{}:10:19: error: uninstall_close of [language.English] becomes a line of the uninstall log and must not hold "
      "CR, LF or NUL"}},
    {"not_in_code_page", Product + Files + "[language.English]\nintro = \"\"\"\nHello,\nworld \xd0\x96!\"\"\"\n",
     {"{}:12:7: error: intro of [language.English]: \"\xd0\x96\" (U+0416) has no place in code page 1252"}},
    {"include_matches_nothing", Product + Files + "include = [\"**/*.doc\", \"*.txt\"]\n",
     {"{}:9:12: error: \"**/*.doc\" matches no file in files"}},
    {"unspellable_name", Product + Component + "source = \"names\"\n",
     {"{}:8:10: error: \"\xd0\xb6.txt\": U+0436 has no place in code page 1252, which the installer's file names are in"}},
    {"exclude_matches_nothing", Product + Files + "exclude = [\"*.bak\", \"doc/**\"]\n",
     {"{}:9:12: warning: \"*.bak\" leaves out no file of files"}, ExitDone},
    {"werror", Product + Files + "exclude = [\"*.bak\", \"doc/**\"]\n",
     {"{}:9:12: error: \"*.bak\" leaves out no file of files"}, ExitFailed, {"--werror"}},
    {"version_in_name", R"([product]
name = "Demo 2.1"
install_directory = "C:\\Demo\\"
)",
     {"{}:2:8: warning: the product name holds a version number; it names the registry key and the uninstall log, "
      "which a later version must find under the same name"},
     ExitDone},
    {"undefined", Product + Files + "program = \"${TOOL}.exe\"\n",
     {"{}:9:11: error: ${TOOL} is not defined (give it in [defines] or with -D TOOL=...)",
      "{}:9:11: warning: component 1 runs a program, so the installer records none of its files: outside %Temp% "
      "they stay on the computer when the product is uninstalled"}},
    {"define_kinds", "[defines]\nBUILD = 42\nDEBUG = false\nRATIO = 1.5\n" + Product + Files + "parameters = \"/b${BUILD} /d${DEBUG}\"\n",
     {"{}:4:9: error: a define takes a string, a whole number or true or false"}},
    {"defined_by_option", Product + Files + "program = \"%Install%\\\\${TOOL}.exe\"\n", {
      "{}:9:11: warning: component 1 runs a program, so the installer records none of its files: outside %Temp% "
      "they stay on the computer when the product is uninstalled"}, ExitDone,
     {"-D", "TOOL=run"}},
    {"included_fault", "include = \"more.toml\"\n" + Product + Files,
     {"{more}:2:9: error: final in [programs]: %Windir% is not a directory macro (they are %Language%, %Windows%, "
      "%WindowsSystem%, %PureBasic%, %Mirto%, %ProgramFiles%, %Install%, %Current%, %Temp% and %'%)"}},
    {"set_twice", "include = \"name.toml\"\n" + Product + Files,
     {"{}:3:1: error: \"name\" is already set at {name}:2:8"}},
    {"languages", Product + Files + R"([languages]
use = ["English", "Klingon", "english"]
[language.Klingon]
base = "English"
[language.english]
base = "English"
)",
     {"{}:10:19: warning: the installer never preselects \"Klingon\": no system language has that name (see "
      "setupbuild languages)",
      "{}:10:30: warning: \"english\" preselects like a language before it, which then never is"},
     ExitDone},
    {"unknown_language", Product + Files + "[languages]\nuse = [\"Elvish\"]\n",
     {"{}:10:8: error: \"Elvish\" is not a built-in language (see setupbuild languages); give [language.Elvish] its "
      "code_page and its texts, or a base"}},
    {"logo", R"([product]
name = "Demo"
install_directory = "C:\\Demo\\"
logo = "logo.bmp"
)",
     {"{}:4:8: warning: the logo is not a BMP picture; the installer shows no banner then"}, ExitDone},
    {"overwrite_mode", Product + Files + "overwrite = \"always\"\n",
     {"{}:9:13: error: overwrite takes \"ask\", \"replace-older-keep-same\" or \"replace-older-and-same\""}},
    {"too_long", Product + Files + "[language.English]\nnext = \"" + std::string(40000, 'x') + "\"\n",
     {"{}:10:8: error: next of [language.English] is 40000 bytes long; a text holds at most 32767"}},
    {"program_outside_temp", Product + Files + "program = \"%Install%\\\\setup.exe\"\n",
     {"{}:9:11: warning: component 1 runs a program, so the installer records none of its files: outside %Temp% "
      "they stay on the computer when the product is uninstalled"},
     ExitDone},
    {"program_in_temp", Product + "\n[[component]]\nname = \"Tool\"\nsource = \"files\"\ndestination = \"%temp%\\\\\"\n"
                                  "program = \"%Temp%\\\\a.txt\"\n", {}, ExitDone},
    {"late_date", Product + Component + "source = \"late\"\n",
     {"{}:8:10: error: \"x.txt\": its date lies outside the years 1901 to 2038 that a pack can hold"}},
    {"link_to_file_outside", Product + Component + "source = \"outfile\"\n",
     {"{}:8:10: error: " + FileLinkRefused}},
    {"link_to_folder_outside", Product + Component + "source = \"outdir\"\nexclude = [\"ext/**\"]\n",
     {"{}:8:10: error: " + FolderLinkRefused, "{}:9:12: warning: \"ext/**\" leaves out no file of outdir"}},
    {"links_within", Product + Component + "source = \"linked\"\n", {}, ExitDone},
    {"follow_file_link", Product + Component + "source = \"outfile\"\n",
     {"{}:8:10: warning: " + FileLinkFollowed}, ExitDone, {"--follow-links"}},
    {"follow_folder_link", Product + Component + "source = \"outdir\"\ninclude = [\"ext/deep/*\"]\n",
     {"{}:8:10: warning: " + FolderLinkFollowed}, ExitDone, {"--follow-links"}},
    {"follow_links_werror", Product + Component + "source = \"outfile\"\n",
     {"{}:8:10: error: " + FileLinkFollowed}, ExitFailed, {"--follow-links", "--werror"}},
    {"listed_file_link", Product + Component + "source = \"outfile\"\nfiles = [\"a.txt\", \"out.txt\"]\n",
     {"{}:9:19: error: " + FileLinkRefused}},
    {"listed_below_folder_link", Product + Component + "source = \"outdir\"\nfiles = [\"a.txt\", \"ext/deep/y.txt\"]\n",
     {"{}:9:19: error: " + FolderLinkRefused}},
    {"listed_follow_warns_once", Product + Component + "source = \"outdir\"\nfiles = [\"ext/x.txt\", \"ext/deep/y.txt\"]\n",
     {"{}:9:10: warning: " + FolderLinkFollowed}, ExitDone, {"--follow-links"}},
    {"unlisted_link", Product + Component + "source = \"outfile\"\nfiles = [\"a.txt\"]\n", {}, ExitDone},
    {"include_outside", "include = \"../level.toml\"\n" + Product + Component + "source = \"../files\"\n",
     {"{}:1:11: warning: include \"../level.toml\" lies outside the script's folder: the script builds only where "
      "that file is found as well; keep the files it includes within its folder"},
     ExitDone, {}, "scripts"},
    {"include_within", "include = \"parts/part.toml\"\n" + Product + Files, {}, ExitDone},
    {"absolute_source", Product + Component + "source = \"{dir}/files\"\n",
     {"{}:8:10: warning: source \"{dir}/files\" is an absolute path: the script builds only where that folder is; "
      "name it relative to the script"},
     ExitDone},
    {"unclosed_string", "[product]\nname = \"Demo\ninstall_directory = \"%ProgramFiles%\\\\Demo\\\\\"\n",
     {"{}:2:8: error: a string is not closed: end it with \" on its line, or open it with \"\"\" for a text of several "
      "lines"}},
    {"unclosed_text", Product + Files + "[language.English]\nintro = \"\"\"Welcome.\n\nClick Next.\n",
     {"{}:10:9: error: a string is not closed: end it with \"\"\""}},
    {"empty_script", "", {"{}:1:1: error: the script has no [product] table"}},
    {"nearly_empty_script", "[build]\nlevel = 5\n" + Files,
     {"{}:1:1: error: the script has no [product] table"}},
    {"product_not_a_table", "product = \"Demo\"\n", {"{}:1:11: error: product must be a table: [product]"}},
    {"product_without_name", "[product]\ninstall_directory = \"C:\\\\Demo\\\\\"\n" + Files,
     {"{}:1:1: error: [product] needs a name: it names the registration and the log"}},
    {"same_component_name", Product + Files + Files,
     {"{}:11:8: error: component 2 has the same name as component 1: the directory page shows two check boxes "
      "alike; give each component a name of its own"}},
    {"same_name_in_one_language", Product + R"([languages]
use = ["English", "Deutsch"]
[[component]]
name = { English = "Program", Deutsch = "Programm" }
source = "files"
destination = "%Install%\\"
[[component]]
name = { English = "Program", Deutsch = "Programmdateien" }
source = "files"
destination = "%Install%\\more\\"
)",
     {"{}:11:8: warning: component 2 has the same name as component 1 in English: the directory page shows two "
      "check boxes alike; give each component a name of its own"},
     ExitDone},
    {"names_differ_in_case", Product + Component + "source = \"cased\"\n",
     {"{}:8:10: error: \"license.txt\" and \"License.TXT\" go to one file, %Install%\\License.TXT: on Windows names "
      "that differ only in case are the same, so one would overwrite the other; rename or leave out one of them"}},
    {"names_differ_in_case_across_components", Product + Files + "[[component]]\nname = \"Upper\"\nsource = \"upper\"\n"
                                                "files = [\"DOC/B.TXT\"]\ndestination = \"%INSTALL%\\\\\"\n",
     {"{}:12:10: error: \"DOC/B.TXT\" and \"doc/b.txt\" of component 1 go to one file, %Install%\\doc\\b.txt: on "
      "Windows names that differ only in case are the same, so one would overwrite the other; rename or leave out "
      "one of them"}},
    {"same_file_in_two_components", Product + Files + "[[component]]\nname = \"Again\"\nsource = \"files\"\n"
                                     "include = [\"doc/*\"]\ndestination = \"%Install%\\\\\"\n", {}, ExitDone},
    {"shortcut_to_no_file", Product + Files + R"([[program_group]]
name = "Readme"
target = "%Install%\\doc\\readme.txt"
[[desktop]]
name = "A"
target = "%install%\\A.TXT"
[[desktop]]
name = "Documents"
target = "%Install%\\Doc\\"
[[quick_launch]]
name = "Windows"
target = "%Windows%\\notepad.exe"
)",
     {"{}:11:10: warning: target in program_group shortcut 1: %Install%\\doc\\readme.txt is no file this setup "
      "installs, so the shortcut would lead nowhere"},
     ExitDone},
    {"sign_without_file", Product + Files + "[build]\nsign = \"echo hi\"\n",
     {"{}:10:8: error: sign in [build] has no {file}: the command would not know which program to sign; write "
      "{file} where the path goes"}},
    {"single_file_not_a_switch", Product + Files + "[build]\nsingle_file = 1\n",
     {"{}:10:15: error: single_file in [build] takes true or false"}},
    {"too_many_components", Product + [] {
         // The lambda is called on the spot, so that a loop can produce a script too long to write
         // out.
         std::string many;
         for (int i = 0; i < 102; ++i) many += ReplaceAll(Files, "\"Program\"", "\"Program " + std::to_string(i) + "\"");
         return many;
     }(),
     {"{}:510:1: error: a setup holds at most 101 components"}},
};

// The case's name becomes part of the test's name. Such names have to be unique within the
// instantiation and may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(BadScripts, SetupBuildChecks, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<BadScript>& script) { return std::string(script.param.name); });

}  // namespace
}  // namespace suite

namespace suite {
namespace {

// A wrong command line is told apart from a script that fails: the first gives ExitUsage, while a
// script that cannot be read gives ExitFailed.
TEST(SetupBuildCommandLine, WrongCommandLinesExitWithTwoAndHelpWithZero) {
    // Every entry must be refused because of its arguments alone; none of the scripts and folders
    // named here is created. The --sign entry has the same lack of {file} as the case
    // sign_without_file, but given on the command line it is a usage error and not a fault with a
    // place in a script.
    const std::vector<std::vector<std::string>> wrong = {
        {},
        {"make"},
        {"build", "--level", "0"},
        {"build", "--level", "5", "--store"},
        {"build", "-j", "none"},
        {"build", "--colour"},
        {"build", "a.toml", "b.toml"},
        {"build", "-D", "NOVALUE"},
        {"build", "--sign", "echo hi"},
        {"check", "a.toml", "-o", "out"},
        {"dump", "folder"},
        {"init"},
        {"languages", "extra"},
        {"--version", "extra"},
    };
    auto system = MakePosixSystem();
    for (const auto& args : wrong) {
        std::ostringstream out, err;
        // The arguments joined into one line, so that a failure in the loop shows which of the
        // entries it belongs to.
        std::string shown;
        for (const std::string& a : args) shown += a + " ";
        EXPECT_EQ(RunSetupBuild(args, *system, out, err), ExitUsage) << shown;
        // The wording is left open, but a bare exit code without an explanation is not accepted.
        EXPECT_FALSE(err.str().empty()) << shown;
    }
    std::ostringstream out, err;
    EXPECT_EQ(RunSetupBuild({"--help"}, *system, out, err), ExitDone);
    // Help that was asked for goes to the normal output, unlike the complaints above.
    EXPECT_NE(out.str().find("setupbuild build [SCRIPT]"), std::string::npos);
    EXPECT_NE(out.str().find("[--werror] [--follow-links]"), std::string::npos);
    std::ostringstream missingOut, missingErr;
    EXPECT_EQ(RunSetupBuild({"check", "/nonexistent/setup.toml"}, *system, missingOut, missingErr), ExitFailed);
    // rfind with position 0 finds the text only at the very start, so this tests a prefix. The
    // reason after it is left out of the comparison but shown when the test fails.
    EXPECT_EQ(missingErr.str().rfind("/nonexistent/setup.toml: error: cannot read the script: ", 0), 0u) << missingErr.str();
}

// The whole line is compared, built from the same constants the tool is compiled with.
TEST(SetupBuildCommandLine, VersionNamesTheCommit) {
    auto system = MakePosixSystem();
    std::ostringstream out, err;
    EXPECT_EQ(RunSetupBuild({"--version"}, *system, out, err), ExitDone);
    EXPECT_EQ(out.str(), std::string("setupbuild ") + ToolVersion + " (commit " + ToolCommit + ")\n");
    // An empty commit would still satisfy the comparison above, since both sides would then lack
    // it. This line makes sure there is one.
    EXPECT_NE(std::string(ToolCommit), "");
    EXPECT_EQ(err.str(), "");
}

// check and build both read setup.toml of the current folder by default;
// a count of one is said in the singular.
TEST(SetupBuildCommandLine, CheckAndBuildReadSetupTomlByDefault) {
    char pattern[] = "/tmp/setupbuild-default-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    mkdir((folder + "/files").c_str(), 0777);
    WriteText(folder + "/files/a.txt", "a");
    WriteText(folder + "/S.exe", "MZ");
    WriteText(folder + "/setup.toml", Product + Files + "exclude = [\"*.bak\"]\n");
    // The current folder belongs to the whole process, so it is remembered here and put back at
    // the end. The test uses only EXPECT after the change, so a failed comparison does not skip
    // the way back.
    const std::string before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    auto system = MakePosixSystem();
    std::ostringstream checkOut, checkErr, buildOut, buildErr;
    EXPECT_EQ(RunSetupBuild({"check"}, *system, checkOut, checkErr), ExitDone);
    // Without -q, check sums up on the normal output, while the warning itself goes to the error
    // stream. All three counts are one, which covers the singular of each word.
    EXPECT_EQ(checkOut.str(), "setup.toml: 1 component, 1 file, 1 warning\n");
    // No script was named, so the place begins with the bare file name and not with a full path.
    // The excluding line is the script's ninth, and the pattern's quote is its twelfth character.
    EXPECT_EQ(checkErr.str(), "setup.toml:9:12: warning: \"*.bak\" leaves out no file of files\n");
    EXPECT_EQ(RunSetupBuild({"build", "--setup-exe", "S.exe", "--uninstall-exe", "S.exe"}, *system, buildOut, buildErr),
              ExitDone);
    // Only the beginning is compared; it names the output folder and the counts.
    EXPECT_EQ(buildOut.str().rfind("Setup: 1 component, 1 file, ", 0), 0u) << buildOut.str();
    // A build repeats the warnings of check word for word and then adds its line about the pack.
    // The single one-byte file rounds to 0.0 MB both before and after packing.
    EXPECT_EQ(buildErr.str(), checkErr.str() + "pack 1: 1 file, 0.0 MB -> 0.0 MB\n");
    // Neither -o nor the script names an output, so the setup folder is "Setup" in the current
    // folder.
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/Setup/Settings"));
    // Has to come before the folder is removed, or the process would be left in a folder that no
    // longer exists.
    std::filesystem::current_path(before);
    std::system(("rm -rf " + folder).c_str());
}

}  // namespace
}  // namespace suite

namespace suite {
namespace {

// What a build packs from sources with links, read back through dump.
class SetupBuildLinks : public ::testing::Test {
protected:
    // Every test gets a fresh folder with the linked sources, so builds in one test cannot
    // influence another.
    void SetUp() override {
        char pattern[] = "/tmp/setupbuild-links-XXXXXX";
        folder_ = mkdtemp(pattern);
        MakeLinkedSources(folder_);
        WriteText(folder_ + "/S.exe", "MZ");
        WriteText(folder_ + "/U.exe", "MZ");
    }
    void TearDown() override { std::system(("rm -rf " + folder_).c_str()); }

    // Writes a script whose only component packs the given source, runs the command on it and
    // returns the exit code. The messages are dropped; their wording is covered by the table of
    // cases, and these tests look at the outcome.
    int Run(const std::string& command, const std::string& source, const std::vector<std::string>& options) {
        WriteText(folder_ + "/setup.toml", Product + Component + "source = \"" + source + "\"\n");
        std::vector<std::string> args = {command, folder_ + "/setup.toml", "--setup-exe", folder_ + "/S.exe",
                                         "--uninstall-exe", folder_ + "/U.exe", "-q"};
        // Only build takes an output folder: check refuses -o as a wrong command line, which would
        // give ExitUsage instead of the result the test asks about.
        if (command == "build") args.insert(args.end(), {"-o", folder_ + "/out"});
        args.insert(args.end(), options.begin(), options.end());
        std::ostringstream out, err;
        return RunSetupBuild(args, *system_, out, err);
    }

    // Every packed file's path (with "/") and text.
    std::map<std::string, std::string> Packed(const std::string& source, const std::vector<std::string>& options) {
        // A failed build is reported here, and the empty map then also fails the caller's
        // comparison, so the source's name in the message helps to find the cause.
        if (Run("build", source, options) != ExitDone) {
            ADD_FAILURE() << "no setup built from " << source;
            return {};
        }
        std::map<std::string, std::string> files = PackedFiles(*system_, folder_ + "/out", folder_ + "/dumped");
        // Removed so that a second call in the same test builds into a new folder and cannot read
        // the first call's pack.
        std::system(("rm -rf '" + folder_ + "/out'").c_str());
        return files;
    }

    std::string folder_;
    std::unique_ptr<BuilderSystem> system_ = MakePosixSystem();
};

TEST_F(SetupBuildLinks, LinksWithinTheSourcePackAsBefore) {
    // A linked file is packed under the link's name; the folder links (to the
    // source itself and to its parent) and the pair of links to each other
    // are left out, and the scan ends.
    const std::map<std::string, std::string> expected = {
        {"inner.txt", "own"}, {"own.txt", "own"}, {"sub/back.txt", "own"}, {"sub/d.txt", "d"}};
    // The expected map is the same without and with --follow-links: the option matters for links
    // that leave the source and must not change how links within it are treated.
    EXPECT_EQ(Packed("linked", {}), expected);
    EXPECT_EQ(Packed("linked", {"--follow-links"}), expected);
}

TEST_F(SetupBuildLinks, FollowLinksPacksWhatTheLinksOutName) {
    // The inner parentheses are needed: without them the macro would take the commas in the map's
    // type and values as separators between its own arguments.
    EXPECT_EQ(Packed("outfile", {"--follow-links"}),
              (std::map<std::string, std::string>{{"a.txt", "a"}, {"out.txt", "x"}}));
    // The linked folder is walked to its full depth, and its files get paths below the link's
    // name: outside/deep/y.txt is packed as ext/deep/y.txt.
    EXPECT_EQ(Packed("outdir", {"--follow-links"}),
              (std::map<std::string, std::string>{{"a.txt", "a"}, {"ext/deep/y.txt", "y"}, {"ext/x.txt", "x"}}));
}

// check must come to the same verdict as build, so a script that passes check is not refused later
// because of its links.
TEST_F(SetupBuildLinks, CheckRefusesLinksOutUnlessFollowLinks) {
    for (const char* source : {"outfile", "outdir"}) {
        EXPECT_EQ(Run("check", source, {}), ExitFailed) << source;
        EXPECT_EQ(Run("check", source, {"--follow-links"}), ExitDone) << source;
        // Following a link out of the source is allowed but still draws a warning, which --werror
        // makes fatal.
        EXPECT_EQ(Run("check", source, {"--follow-links", "--werror"}), ExitFailed) << source;
        EXPECT_EQ(Run("build", source, {}), ExitFailed) << source;
        struct stat st;
        // No build in this test is expected to succeed, so an output folder could only come from a
        // refused one.
        EXPECT_NE(stat((folder_ + "/out").c_str(), &st), 0) << source;
    }
}

}  // namespace
}  // namespace suite

namespace suite {
namespace {

// A path lies within a folder when the folder's parts are its first parts. Comparing characters
// alone would be wrong: "/a/bc/d.txt" begins with "/a/b" but lies in another folder.
TEST(SetupBuildPaths, LiesWithinComparesWholeParts) {
    struct Case {
        const char* folder;
        const char* path;
        // Set for comparing as Windows does. Without it "/a/B/c" is outside "/a/b"; with it
        // "c:\a\b\c.toml" is inside "C:\A\B\".
        bool ignoreCase;
        bool within;
    };
    // Besides the plain cases, the table fixes the edges: a folder lies within itself, its parent
    // does not, a separator at the folder's end changes nothing, "/" and "\" separate alike, and
    // the root holds every absolute path below it.
    const Case cases[] = {
        {"/a/b", "/a/b", false, true},          {"/a/b/", "/a/b/c.txt", false, true},
        {"/a/b", "/a/bc/d.txt", false, false},  {"/a/b", "/a", false, false},
        {"/a/b", "/a/B/c", false, false},       {"C:\\A\\B\\", "c:\\a\\b\\c.toml", true, true},
        {"C:\\A\\B", "C:\\A\\BC\\x", true, false}, {"C:\\A", "C:/A/x", false, true},
        {"/", "/etc/hosts", false, true},
    };
    for (const Case& c : cases) EXPECT_EQ(LiesWithin(c.folder, c.path, c.ignoreCase), c.within) << c.folder << " " << c.path;
    // "c:relative" counts as absolute although Windows resolves it from the drive's current
    // folder: it too does not start from the script's folder, which is what a relative path in a
    // script has to do.
    for (const char* absolute : {"/etc", "\\\\server\\share", "C:\\x", "c:relative"}) EXPECT_TRUE(IsAbsolutePath(absolute)) << absolute;
    // The empty path is relative.
    for (const char* relative : {"files", "../files", "./a/b", ""}) EXPECT_FALSE(IsAbsolutePath(relative)) << relative;
}

// First come texts in which every string is closed, then texts with an open one and its place. In
// '''x''''' five quotes follow the x: the first two belong to the text and the last three close
// it, so nothing is left open.
TEST(SetupBuildText, TheFirstUnclosedStringIsFoundWhereItOpens) {
    // Quotes in comments, escaped quotes, backslashes in literal strings and
    // up to two quotes before a multi-line string's end close nothing.
    for (const char* closed : {"a = \"x\"\nb = 'y'\nc = \"\"\"\nz\"\"\"\nd = '''w'''\ne = \"\"\n",
                               "# it's a comment with \" in it\na = \"x\" # and \" here\n",
                               "a = \"say \\\"hi\\\"\"\nb = 'C:\\'\n",
                               "a = \"\"\"one \"\"quote\"\" \\\"\"\" \"\"\"\"\nb = '''x'''''\n", "a = \"x\""}) {
        // A new object for each text; its contents are not looked at when nothing was found.
        UnclosedString found;
        EXPECT_FALSE(FindUnclosedString(closed, found)) << closed;
    }
    // The place is that of the opening quote, counted from 1, not the place where the reader gave
    // up. A string meant for one line ends with that line, whereas one opened with three quotes
    // may run on to the end of the text.
    struct Case {
        const char* text;
        int line, column;
        bool multiLine;
    };
    const Case cases[] = {
        {"a = \"x\nb = \"y\"\n", 1, 5, false},
        {"a = [\"x\", \"\xc3\xa4\xc3\xa4 y]\n", 1, 11, false},   // columns count characters
        {"a = 'it\"s\n", 1, 5, false},
        {"a = \"x \\\nnext\"\n", 1, 5, false},                   // no line-ending backslash in one line
        {"a = 1\n\"key = 2\n", 2, 1, false},
        {"a = \"x", 1, 5, false},
        // A multi-line string runs to the end of the text.
        {"a = \"\"\"x\"\"\nmore\n", 1, 5, true},
        {"a = \"ok\"\nb = '''x\n'' y\n", 2, 5, true},
    };
    for (const Case& c : cases) {
        UnclosedString found;
        // ASSERT, because the place is meaningful only when a string was found.
        ASSERT_TRUE(FindUnclosedString(c.text, found)) << c.text;
        EXPECT_EQ(found.line, c.line) << c.text;
        EXPECT_EQ(found.column, c.column) << c.text;
        EXPECT_EQ(found.multiLine, c.multiLine) << c.text;
    }
}

// Two names are taken for one file when their folded forms are equal. Which bytes are a pair of
// capital and small letter depends on the code page, so the names are given as bytes of that page.
TEST(SetupBuildText, FileNamesFoldAsWindowsComparesThem) {
    struct Case {
        int codePage;
        const char* a;
        const char* b;
        bool same;
    };
    // A fixed distance between capitals and small letters would not do: in 1252 many pairs are
    // 0x20 apart, but 0x8A and 0x9A are 0x10 apart, and 0xD7 and 0xF7 are 0x20 apart without being
    // letters. The Polish names are written in pieces because a hexadecimal escape would otherwise
    // swallow the "d" or "D" after it.
    const Case cases[] = {
        {1252, "License.TXT", "license.txt", true},
        {1252, "\xc4rger.txt", "\xe4rger.txt", true},     // Latin-1 letters
        {1252, "\x8a.txt", "\x9a.txt", true},             // S with caron, where 1252 keeps it
        {1252, "\x9f", "\xff", true},                     // Y with diaeresis
        {1252, "\xd7", "\xf7", false},                    // the multiplication and division signs
        {1252, "\xdf", "ss", false},                      // sharp s is a letter of its own
        {1250, "\xa3\xf3" "d\xbf", "\xb3\xd3" "D\xaf", true},   // Polish: L with stroke, o acute, z with dot
        {1251, "\xc4\xee\xea", "\xe4\xce\xca", true},     // Cyrillic
        {1251, "\xa8", "\xb8", true},                     // Cyrillic Io
        {1253, "\xd3\xe9\xe3\xec\xe1", "\xf3\xc9\xc3\xcc\xc1", true},   // Greek
        {1253, "\xf2", "\xf3", true},                     // final sigma
        {1258, "\xd5", "\xf5", true},                     // Vietnamese O with horn
        {1252, "a.txt", "b.txt", false},
    };
    for (const Case& c : cases) {
        // Both names go through the same folding, so neither has to be in a particular case;
        // several entries mix capitals and small letters on both sides.
        EXPECT_EQ(FoldedFileName(c.codePage, c.a) == FoldedFileName(c.codePage, c.b), c.same)
            << c.codePage << " " << c.a << " " << c.b;
    }
    // The folded form is UTF-8, not the code page: the byte 0xC4 comes out as the two bytes of a
    // small a with diaeresis. Backslashes are kept, so whole paths can be folded.
    EXPECT_EQ(FoldedFileName(1252, "Doc\\\xc4.TXT"), "doc\\\xc3\xa4.txt");
}

// A script in the folder it packs: the builds never pack the script or a
// setup folder of their own, whatever the patterns say.
class SetupBuildOwnFiles : public ::testing::Test {
protected:
    // The product folder is both the source and the place of the script and the setup folder. The
    // empty entry in the list of folders creates the product folder itself and must come first.
    void SetUp() override {
        char pattern[] = "/tmp/setupbuild-own-XXXXXX";
        folder_ = mkdtemp(pattern);
        product_ = folder_ + "/Viewer";
        for (const char* sub : {"", "/bin", "/Demo Setup.partial"}) mkdir((product_ + sub).c_str(), 0777);
        WriteText(product_ + "/readme.txt", "read me");
        WriteText(product_ + "/bin/viewer.exe", "MZ viewer");
        // What an interrupted build leaves beside its setup folder.
        WriteText(product_ + "/Demo Setup.partial/Settings", "cut short");
        // Lies beside the product folder, not in it, or it would be packed with the product's
        // files.
        WriteText(folder_ + "/S.exe", "MZ");
    }
    void TearDown() override { std::system(("rm -rf " + folder_).c_str()); }

    // Builds Viewer/setup.toml, with `lines` in its component, into "Demo Setup" beside it.
    int Build(const std::string& lines, const std::vector<std::string>& options, std::string& err) {
        WriteText(product_ + "/setup.toml", Product + "\n[[component]]\nname = \"Program\"\nsource = \".\"\n" + lines +
                                                "destination = \"%Install%\\\\\"\n[build]\noutput = \"Demo Setup\"\n");
        // No -o here: the output comes from the script and is taken relative to the script's
        // folder. The verbosity is left to the caller, since some tests want the notes and others
        // silence.
        std::vector<std::string> args = {"build", product_ + "/setup.toml", "--setup-exe", folder_ + "/S.exe",
                                         "--uninstall-exe", folder_ + "/S.exe"};
        args.insert(args.end(), options.begin(), options.end());
        std::ostringstream out, messages;
        const int code = RunSetupBuild(args, *system_, out, messages);
        // Replaces the text of the previous build, also when this one fails, so a test can reuse
        // one string for all its builds.
        err = messages.str();
        return code;
    }
    std::map<std::string, std::string> Packed() {
        // The setup folder stays in place, because the following build has to find it in its
        // source. The dump goes outside the product folder, so it cannot become part of a later
        // pack.
        return PackedFiles(*system_, product_ + "/Demo Setup", folder_ + "/dumped");
    }

    std::string folder_, product_;
    std::unique_ptr<BuilderSystem> system_ = MakePosixSystem();
};

// What a pack should hold: the product's own two files, without the script, the setup folder or
// the remains of an interrupted build.
const std::map<std::string, std::string> ProductFiles = {{"bin/viewer.exe", "MZ viewer"}, {"readme.txt", "read me"}};

// The notes of a build's messages, each without its place.
std::vector<std::string> Notes(const std::string& err) {
    // Keeps the order in which the notes were printed, so a test can compare the order and the
    // number of notes as well as their words.
    std::vector<std::string> notes;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);) {
        // Lines without this mark, such as those about packs, are passed over. The mark is 8
        // characters long, so what is kept begins right behind it.
        const std::size_t at = line.find(": note: ");
        if (at != std::string::npos) notes.push_back(line.substr(at + 8));
    }
    return notes;
}

// The first build meets the remains of an interrupted one, the second the finished folder of the
// first. The packs must be the same each time, or every build would pack the one before it.
TEST_F(SetupBuildOwnFiles, ASecondBuildPacksNeitherTheScriptNorTheFirstBuildsFolder) {
    // -v names what is left out, once each, at the component's source.
    const std::string script = "\"setup.toml\" in . is this build's script; it is left out";
    std::string err;
    // ASSERT, since without a finished setup the pack cannot be read and the second build would
    // not be tested as meant.
    ASSERT_EQ(Build("", {"-v"}, err), ExitDone) << err;
    EXPECT_EQ(Packed(), ProductFiles);
    EXPECT_EQ(Notes(err), (std::vector<std::string>{"\"Demo Setup.partial\" in . is a folder this build writes "
                                                    "beside its setup folder; it is left out",
                                                    script}));
    EXPECT_NE(err.find(product_ + "/setup.toml:7:10: note: " + script + "\n"), std::string::npos) << err;
    ASSERT_EQ(Build("", {"-v"}, err), ExitDone) << err;
    EXPECT_EQ(Packed(), ProductFiles);
    // "Demo Setup.partial" is not named any more: the test thus also expects that the first build
    // has left no such folder behind.
    EXPECT_EQ(Notes(err), (std::vector<std::string>{
                              "\"Demo Setup\" in . is the setup folder this build writes; it is left out", script}));
    // Without -v the build says nothing of it.
    ASSERT_EQ(Build("", {"-q"}, err), ExitDone) << err;
    EXPECT_EQ(err, "");
    EXPECT_EQ(Packed(), ProductFiles);
}

TEST_F(SetupBuildOwnFiles, AnExcludeOfTheSetupFolderIsNoWarningBeforeTheFolderIsThere) {
    std::string err;
    // In the first build the pattern for the setup folder matches nothing, which for another
    // pattern would be a warning. It must be accepted, or a correct script would warn on its first
    // build and not on later ones.
    ASSERT_EQ(Build("exclude = [\"Demo Setup/**\", \"setup.toml\"]\n", {"-q"}, err), ExitDone);
    EXPECT_EQ(err, "");
    ASSERT_EQ(Build("exclude = [\"Demo Setup/**\", \"setup.toml\"]\n", {"-v"}, err), ExitDone);
    // By now the folder exists and the script's own pattern leaves it out, so there is nothing to
    // note. The closing quote in the search text keeps a note about "Demo Setup.partial" from
    // being mistaken for it.
    EXPECT_EQ(err.find(": note: \"Demo Setup\""), std::string::npos) << err;
    EXPECT_EQ(Packed(), ProductFiles);
    // Another folder the exclude names is looked for as before.
    ASSERT_EQ(Build("exclude = [\"Old Setup/**\"]\n", {"-q"}, err), ExitDone);
    // The exception is for the build's own setup folder alone; a pattern for a different folder
    // that matches nothing still draws its warning.
    EXPECT_EQ(err, product_ + "/setup.toml:8:12: warning: \"Old Setup/**\" leaves out no file of .\n");
}

// Files named one by one are treated differently from a scanned folder: the script may be packed
// when it is listed, but a file of the folder that is about to be written is refused.
TEST_F(SetupBuildOwnFiles, AListedScriptIsPackedAndAListedFileOfTheSetupFolderIsAnError) {
    std::string err;
    ASSERT_EQ(Build("files = [\"readme.txt\", \"setup.toml\"]\n", {"-q"}, err), ExitDone) << err;
    const std::map<std::string, std::string> packed = Packed();
    // Only the presence is tested, as the script's text depends on the lines of the test.
    EXPECT_EQ(packed.count("setup.toml"), 1u);
    EXPECT_EQ(packed.count("readme.txt"), 1u);
    // The build before has created this very file, so the refusal is due to where it lies and not
    // to its being missing.
    EXPECT_EQ(Build("files = [\"readme.txt\", \"Demo Setup/Settings\"]\n", {"-q"}, err), ExitFailed);
    EXPECT_EQ(err, product_ + "/setup.toml:8:24: error: \"Demo Setup/Settings\" lies in the setup folder this build "
                              "writes, \"Demo Setup\"; list no file of it\n");
}

// init: the program of its shortcut, and what a script inside the folder it
// scans leaves out.
struct InitCase {
    const char* name;
    std::vector<std::string> files;   // below the product folder "Viewer"
    bool scriptInside;                // the script goes into Viewer/, else beside it
    std::string target;               // the shortcut's target line; "" for none
    std::string exclude;              // the exclude line
};

const InitCase InitCases[] = {
    {"program_at_the_top", {"tool.exe", "bin/a.exe", "readme.txt"}, false, "target = \"%Install%\\\\tool.exe\"",
     "exclude = []"},
    {"shallowest_then_first_by_name", {"z/deep/a.exe", "tools/x.EXE", "bin/y.exe", "readme.txt"}, false,
     "target = \"%Install%\\\\bin\\\\y.exe\"", "exclude = []"},
    {"no_program", {"readme.txt", "doc/manual.txt"}, false, "", "exclude = []"},
    {"inside_the_folder", {"doc/readme.txt", "bin/viewer.exe", "Viewer Setup/Setup.exe"}, true,
     "target = \"%Install%\\\\bin\\\\viewer.exe\"", "exclude = [\"setup.toml\", \"Viewer Setup/**\"]"},
    {"only_an_earlier_setup_inside", {"readme.txt", "Viewer Setup/Setup.exe"}, true, "",
     "exclude = [\"setup.toml\", \"Viewer Setup/**\"]"},
};

// The cases share no files, so the class only carries the parameter; each test makes its own
// folder.
class SetupBuildInit : public ::testing::TestWithParam<InitCase> {};

// Lets init write a script for a small product folder, looks for the lines that matter and then
// runs check on the result.
TEST_P(SetupBuildInit, FindsTheProgramAndLeavesItsOwnFilesOut) {
    const InitCase& c = GetParam();
    char pattern[] = "/tmp/setupbuild-init-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    const std::string product = folder + "/Viewer";
    // The files may lie several folders deep, so all missing parents are made first. Each file's
    // text is its own path, since only names and places matter to init.
    for (const std::string& file : c.files) {
        std::filesystem::create_directories(std::filesystem::path(product + "/" + file).parent_path());
        WriteText(product + "/" + file, file);
    }
    // The script's place decides what it must leave out: inside the product folder it would be
    // scanned as one of the product's files, beside it there is nothing to exclude.
    const std::string script = (c.scriptInside ? product : folder) + "/setup.toml";
    auto system = MakePosixSystem();
    std::ostringstream out, err;
    ASSERT_EQ(RunSetupBuild({"init", product, "-o", script}, *system, out, err), ExitDone) << err.str();
    std::ifstream in(script);
    // The parentheses around the first iterator are needed; without them the line would declare a
    // function instead of a string.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> lines;
    std::istringstream split(text);
    for (std::string line; std::getline(split, line);) lines.push_back(line);
    // Compares whole lines, so an expected text that is only part of a longer line, or is
    // indented, does not count.
    const auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(has(c.exclude)) << text;
    if (c.target.empty()) {
        // With no program to point to, init says so in a comment line and writes no shortcut table
        // that the user would have to repair first.
        EXPECT_TRUE(has("# No program (.exe) was found among the files, so there is no shortcut yet.")) << text;
        EXPECT_FALSE(has("[[program_group]]")) << text;
    } else {
        EXPECT_TRUE(has("[[program_group]]")) << text;
        EXPECT_TRUE(has(c.target)) << text;
    }
    // The script checks as it stands, without a word.
    std::ostringstream checkOut, checkErr;
    // The script itself is passed as both programs, which saves making further files.
    EXPECT_EQ(RunSetupBuild({"check", script, "--setup-exe", script, "--uninstall-exe", script}, *system, checkOut,
                            checkErr),
              ExitDone);
    // Not even a warning is allowed: the exclude patterns that init wrote must suit the files, and
    // a shortcut's target must be a file that the setup installs.
    EXPECT_EQ(checkErr.str(), "");
    std::system(("rm -rf " + folder).c_str());
}

INSTANTIATE_TEST_SUITE_P(Init, SetupBuildInit, ::testing::ValuesIn(InitCases),
                         [](const ::testing::TestParamInfo<InitCase>& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace suite

// ---- The product's entry in the list of installed programs -------------------

namespace suite {
namespace {

const BadScript DetailCases[] = {
    {"detail_too_long", Product + "version = \"" + std::string(65, '1') + "\"\n" + Files,
     {"{}:4:11: error: version in [product] is 65 bytes long; the registration takes at most 64"}},
    {"detail_line_break", Product + "comments = \"\"\"\nOne line,\nand another.\"\"\"\n" + Files,
     {"{}:4:12: error: comments in [product] becomes a value of the product's registration and must not hold CR, "
      "LF or NUL"}},
    {"detail_icon_macro", Product + "icon = \"%Instal%\\\\app.exe,0\"\n" + Files,
     {"{}:4:8: error: icon in [product]: %Instal% is not a directory macro (they are %Language%, %Windows%, "
      "%WindowsSystem%, %PureBasic%, %Mirto%, %ProgramFiles%, %Install%, %Current%, %Temp% and %'%)"}},
    {"detail_code_page", Product + "publisher = \"Example \xd0\x96orks\"\n" + Files,
     {"{}:4:22: error: publisher in [product]: \"\xd0\x96\" (U+0416) has no place in code page 1252"}},
    {"detail_not_a_string", Product + "help_url = 2\n" + Files, {"{}:4:12: error: help_url in [product] takes a string"}},
    {"detail_misspelt", Product + "publsher = \"Example Works\"\n" + Files,
     {"{}:4:1: error: unknown key \"publsher\" in [product]; did you mean \"publisher\"?"}},
    {"details_that_are_fine",
     Product + "version = \"${V}\"\nurl = \"https://example.org/a%20b%\"\nicon = \"%Install%\\\\app.exe,0\"\n" + Files,
     {}, ExitDone, {"-D", "V=2.5"}},
};

// The same test with a second table. It counts as a suite of its own, so the shared folder is made
// again for it and case names need to differ only within this table.
INSTANTIATE_TEST_SUITE_P(ProductDetails, SetupBuildChecks, ::testing::ValuesIn(DetailCases),
                         [](const ::testing::TestParamInfo<BadScript>& script) { return std::string(script.param.name); });

// Builds a small product, reads the Settings file it yields and compares it with the one built
// from a dump of that setup.
class SetupBuildDetails : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/setupbuild-details-XXXXXX";
        folder_ = mkdtemp(pattern);
        mkdir((folder_ + "/files").c_str(), 0777);
        WriteText(folder_ + "/files/app.exe", "MZ app");
        WriteText(folder_ + "/S.exe", "MZ");
        WriteText(folder_ + "/U.exe", "MZ");
    }
    void TearDown() override { std::system(("rm -rf " + folder_).c_str()); }

    // The script is a full path, because it may come from a dump, while the output is a name below
    // the test's folder.
    int Build(const std::string& script, const std::string& output) {
        std::ostringstream out, err;
        const int code = RunSetupBuild({"build", script, "-o", folder_ + "/" + output, "--setup-exe", folder_ + "/S.exe",
                                        "--uninstall-exe", folder_ + "/U.exe", "-q"},
                                       *system_, out, err);
        // A warning fails the test as well, also for the script that dump wrote.
        EXPECT_EQ(err.str(), "");
        return code;
    }
    // Returns the raw bytes. A missing file gives an empty vector, so callers check first that the
    // build succeeded.
    std::vector<unsigned char> Settings(const std::string& output) {
        std::ifstream in(folder_ + "/" + output + "/Settings", std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string folder_;
    std::unique_ptr<BuilderSystem> system_ = MakePosixSystem();
};

// Each script's keys reach the Settings, and the dump writes them back so
// that its script builds the same Settings: every key, a block of empty
// values, and no key (no block, as before).
TEST_F(SetupBuildDetails, TheKeysReachTheSettingsAndTheDumpBuildsTheSameBytes) {
    struct Case {
        const char* what;
        std::string keys;
        // Whether the Settings hold the additional block at all, which is not the same as whether
        // it holds any text.
        bool block;
        // Compared by index with ExtensionRecordTable, so each case needs a value for every entry
        // of that table, in its order; an added entry must be added here too.
        std::vector<std::string> values;   // in the order of the table
    };
    // The first case also covers conversion: the two UTF-8 bytes of the accented e become the
    // single byte 0xE9 of the code page, and "$$" becomes one "$". The second shows that a key's
    // presence calls for the block, even if its value is empty. The third has no key and therefore
    // no block.
    const Case cases[] = {
        {"every key",
         "version = \"2.5\"\npublisher = \"Caf\xc3\xa9 Works\"\nurl = \"https://example.org/\"\n"
         "help_url = \"https://example.org/help\"\nicon = \"%Install%\\\\app.exe,0\"\ncomments = \"Shows $$files.\"\n",
         true,
         {"2.5", "Caf\xe9 Works", "https://example.org/", "https://example.org/help", "%Install%\\app.exe,0",
          "Shows $files."}},
        {"one empty key", "version = \"\"\n", true, {"", "", "", "", "", ""}},
        {"no key", "", false, {"", "", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteText(folder_ + "/setup.toml", Product + c.keys + Files);
        ASSERT_EQ(Build(folder_ + "/setup.toml", "out"), ExitDone);
        // Kept in memory, since it is needed again after the rebuild.
        const std::vector<unsigned char> built = Settings("out");
        SetupSettings s;
        // ASSERT, because the fields below mean nothing if the bytes were not accepted.
        ASSERT_EQ(ParseSettings(built.data(), built.size(), s), SettingsResult::Loaded);
        EXPECT_EQ(s.hasExtensionBlock, c.block);
        // Each table entry holds a pointer to a member of the product's details, so one loop reads
        // all the fields. The key's name is shown with a failure to tell which one differs.
        for (std::size_t i = 0; i < ExtensionRecordTable.size(); ++i)
            EXPECT_EQ(s.productDetails.*ExtensionRecordTable[i].member, c.values[i]) << ExtensionRecordTable[i].scriptKey;

        std::ostringstream out, err;
        ASSERT_EQ(RunSetupBuild({"dump", folder_ + "/out", "-o", folder_ + "/dumped"}, *system_, out, err), ExitDone)
            << err.str();
        // The dumped script is built where dump put it, with the files beside it, so this also
        // proves that a dump is complete enough to build from.
        ASSERT_EQ(Build(folder_ + "/dumped/setup.toml", "rebuilt"), ExitDone);
        // Comparing all bytes goes further than the fields above: any setting that dump loses or
        // writes differently shows up here.
        EXPECT_EQ(Settings("rebuilt"), built);
        // The three folders are used again by the next case, which must not find the files of this
        // one.
        std::system(("rm -rf '" + folder_ + "/out' '" + folder_ + "/dumped' '" + folder_ + "/rebuilt'").c_str());
    }
}

}  // namespace
}  // namespace suite
