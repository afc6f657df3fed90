// Writes the sample product's "Settings" file into a folder: the product that
// `make demo` installs.
//   make_sample_product OUTPUT_FOLDER

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "settings_writer.h"

namespace {

// The complete set of texts, which the other language starts from.
suite::LanguageTexts English() {
    suite::LanguageTexts t;
    t.languageName = "English";
    // The texts for the first and last page are RTF, so each RTF backslash is doubled for C++.
    t.introText = "{\\rtf1\\ansi {\\b Sample Viewer}\\par\\par This wizard installs Sample Viewer on your computer.\\par}";
    t.finishText = "{\\rtf1\\ansi Sample Viewer is installed.\\par}";
    t.directoryLabel = "Install Sample Viewer into this folder:";
    t.progressLabel = "Installing:";
    t.overwriteText = "This file already exists:";
    t.existingFileLabel = "Existing file:";
    t.newFileLabel = "New file:";
    t.overwriteYesText = "Replace";
    t.overwriteYesAllText = "Replace all";
    t.overwriteNoText = "Keep";
    t.overwriteNoAllText = "Keep all";
    t.backText = "< Back";
    t.nextText = "Next >";
    t.installText = "Install";
    t.finishButtonText = "Finish";
    t.cancelText = "Cancel";
    t.cancelQuestion = "Do you really want to cancel the installation?";
    // The %1 is stored as it stands; nothing in this program replaces it.
    t.confirmText = "Remove %1 and all of its parts?";
    t.closeText = "Close";
    t.uninstallShortcutName = "Uninstall %1";
    t.folderQuestion = "This folder still holds files. Remove it anyway?";
    t.programGroupOption = "Create a program group";
    t.desktopOption = "Create a desktop shortcut";
    t.quickLaunchOption = "Create a Quick Launch shortcut";
    t.spaceRequiredText = "Space required: ";
    t.spaceAvailableText = "Space available: ";
    t.askFoldersText = "Ask before removing folders that still hold files";
    t.yesText = "Yes";
    t.noText = "No";
    return t;
}

suite::LanguageTexts Deutsch() {
    // Starting from the English texts means that whatever is not replaced below stays English,
    // such as the progress label \"Installing:\" and the overwrite buttons. A text added to
    // English() alone therefore shows up here too.
    suite::LanguageTexts t = English();
    t.languageName = "Deutsch";
    t.introText = "{\\rtf1\\ansi {\\b Sample Viewer}\\par\\par Dieser Assistent installiert Sample Viewer.\\par}";
    t.finishText = "{\\rtf1\\ansi Sample Viewer ist installiert.\\par}";
    t.directoryLabel = "Sample Viewer in diesen Ordner installieren:";
    // The literal is split because a hex escape takes in each hex digit that follows: unsplit, the
    // \"c\" of \"ck\" would become part of the character code. The byte is the u with umlaut in
    // the Western Windows code page.
    t.backText = "< Zur\xfc" "ck";
    t.nextText = "Weiter >";
    t.installText = "Installieren";
    t.finishButtonText = "Fertig";
    t.cancelText = "Abbrechen";
    t.cancelQuestion = "Wollen Sie die Installation wirklich abbrechen?";
    t.yesText = "Ja";
    t.noText = "Nein";
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    // A wrong call ends with code 2, a failure while working with 1, so a build script can tell
    // them apart.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_product OUTPUT_FOLDER\n");
        return 2;
    }
    suite::SetupSettings s;
    s.createUninstaller = 1;
    // The folder is written with its variable unexpanded, as this program may run on another
    // machine than the setup.
    s.installDirectory = "%ProgramFiles%\\Sample Viewer\\";
    s.productName = "Sample Viewer";
    s.programGroupDefault = 1;
    s.desktopDefault = 1;
    // The order counts: the name lists of the components and shortcuts below give English first
    // and German second, and the default language 0 is the first entry here.
    s.languages = {English(), Deutsch()};
    s.defaultLanguage = 0;
    // The values fill the structure by position, so they must follow the order of its fields; a
    // field inserted in the middle would shift those behind it.
    s.components.push_back({{"Program files", "Programmdateien"}, "%Install%\\", 1, 0, 4096, 0, "", ""});
    s.components.push_back({{"Documentation", "Dokumentation"}, "%Install%\\doc\\", 1, 1, 2048, 0, "", ""});
    // Both shortcuts lead to the same file in the installation folder.
    s.programGroupShortcuts.push_back({{"Sample Viewer", "Sample Viewer"}, "%install%\\viewer.txt", "", 1});
    s.desktopShortcuts.push_back({{"Sample Viewer", "Sample Viewer"}, "%install%\\viewer.txt", "", 1});

    std::vector<unsigned char> bytes;
    std::string error;
    // The whole content is built in memory before the file is opened, so settings that cannot be
    // written leave an earlier file untouched.
    if (!suite::WriteSettings(s, bytes, error)) {
        std::fprintf(stderr, "make_sample_product: %s\n", error.c_str());
        return 1;
    }
    // The folder must already exist, because opening the stream does not create it.
    const std::string path = std::string(argv[1]) + "/Settings";
    // Binary mode keeps Windows from turning each byte 0x0A into two bytes, which would damage the
    // data.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A stream that failed to open also fails the write, so this one test covers both.
    if (!out) {
        std::fprintf(stderr, "make_sample_product: cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}
