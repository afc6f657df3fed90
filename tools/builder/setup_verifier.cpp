/*
 * Checks a built setup and prints damages as it finds them, counting them as it goes, so that one
 * bad item does not hide the next. Run opens the setup, compares item digests (single file only),
 * parses the settings, reads the packs, looks for the programs and last checks signatures with an
 * external tool. The steps share the counters and a scratch folder made on first need. Pack and
 * program checks need the parsed settings and are skipped without them; signature checks run
 * either way.
 */
#include "tools/builder/setup_verifier.h"

#include <algorithm>
#include <ostream>
#include <vector>

#include "container/crc32.h"
#include "setup/settings.h"
#include "setup/settings_format.h"
#include "tools/builder/diagnostics.h"
#include "tools/builder/script_reader.h"
#include "tools/builder/setup_items.h"
#include "tools/pack_check.h"

namespace suite {
namespace {

// Stands unquoted at the head of the shell command and is printed in messages too; a value with a
// space in it would be split into two words by the shell.
constexpr const char* SignatureTool = "osslsigncode";

// One program whose signature is checked.
struct SignedProgram {
    std::string shown;   // as the messages name it
    std::string item;    // its item in a single file; empty: the file at `path`
    // Left empty for an item of a single file; the scratch copy then supplies the path the tool
    // reads.
    std::string path;
};

// Serves one Run: the counters are not reset, so a second Run would add to the first one's
// figures. Options, system and streams are held by reference and must outlive the object.
class SetupVerifier {
public:
    SetupVerifier(const std::string& path, const VerifyOptions& options, BuilderSystem& system, std::ostream& out,
                  std::ostream& err)
        : path_(path), options_(options), system_(system), out_(out), err_(err) {}
    // Cleaning up here covers every way out of Run, its early returns included.
    ~SetupVerifier() {
        if (!scratch_.empty()) system_.RemoveTree(scratch_);
    }

    bool Run();

private:
    // Only prints and counts; it does not stop anything. A check that cannot go on must return by
    // itself, and Run turns a count above zero into false.
    void Damage(const std::string& where, const std::string& text) {
        err_ << "setupbuild: " << where << ": " << text << "\n";
        ++damages_;
    }
    void CheckDigests();
    bool ReadSettings(SetupSettings& settings);
    void CheckPack(const SetupSettings& settings, std::size_t number);
    void CheckPrograms(const SetupSettings& settings);
    void CheckSignature(const SignedProgram& program);
    // Runs osslsigncode with `arguments`, its output into the scratch
    // folder; its exit code, and what it said in `said`.
    int RunSignatureTool(const std::string& arguments, std::string& said);
    bool SignatureToolFound();
    std::string Scratch(const std::string& name);

    const std::string path_;
    const VerifyOptions& options_;
    BuilderSystem& system_;
    std::ostream& out_;
    std::ostream& err_;
    SetupItems items_;
    std::string scratch_;
    // Becomes 0 or 1 at the first query and stays so, which keeps the probe to one per run.
    int toolFound_ = -1;   // not yet looked for
    // This count alone decides the result once the setup is open; the three below only feed the
    // closing line.
    std::size_t damages_ = 0;
    std::size_t verified_ = 0;
    std::size_t unsigned_ = 0;
    std::size_t unchecked_ = 0;
};

// Passes each item as a directory of its own, because one call returns one damage. With items 1, 2
// and 3, of which 1 and 3 are bad, both are named.
void SetupVerifier::CheckDigests() {
    PortFileBytes file(system_.Files().OpenForReading(path_));
    for (const SingleFileItem& item : items_.Items()) {
        SingleFileDirectory one;
        one.items.push_back(item);
        std::string name;
        const SingleFileDamage damage = VerifySingleFileItems(file, one, name);
        if (damage != SingleFileDamage::None) {
            Damage(items_.Shown(item.name), SingleFileDamageText(damage));
        } else {
            out_ << "  item " << item.name << ": " << item.length << " bytes at " << item.offset << ", SHA-256 matches\n";
        }
    }
}

// Goes from presence to reading to parsing and stops at the first failure. Each false return has
// counted a damage before it, so Run can skip the pack checks without the setup passing.
bool SetupVerifier::ReadSettings(SetupSettings& settings) {
    std::vector<unsigned char> bytes;
    std::string error;
    if (!items_.Has(SettingsFileName)) {
        Damage(items_.Shown(SettingsFileName), "missing");
        return false;
    }
    if (!items_.Read(SettingsFileName, bytes, error)) {
        Damage(items_.Shown(SettingsFileName), error);
        return false;
    }
    if (ParseSettings(bytes.data(), bytes.size(), settings) != SettingsResult::Loaded) {
        Damage(items_.Shown(SettingsFileName), "outside the limits of the format");
        return false;
    }
    out_ << "  " << SettingsFileName << ": " << Counted(settings.languages.size(), "language") << ", "
         << Counted(settings.components.size(), "component") << "\n";
    return true;
}

// A pack's item name is its component number in decimal. The pack may be read twice, once against
// the record in Settings and once entry by entry, and both readings can add damages.
void SetupVerifier::CheckPack(const SetupSettings& settings, std::size_t number) {
    const std::string name = std::to_string(number);
    const std::string shown = items_.Shown(name);
    if (!items_.Has(name)) {
        Damage(shown, "missing: Setup would install nothing of component " + name);
        return;
    }
    // Setup checks the pack's length and CRC-32 against Settings before its first file.
    const auto recorded = std::find_if(settings.packIntegrity.begin(), settings.packIntegrity.end(),
                                       [&](const PackIntegrity& p) { return p.number == static_cast<std::int32_t>(number); });
    // Without a record for this number the comparison is skipped and is no damage; the entries are
    // still checked below.
    if (settings.hasPackIntegrity && recorded != settings.packIntegrity.end()) {
        std::unique_ptr<PortFile> file = items_.Files().OpenForReading(items_.ItemPath(name));
        std::vector<unsigned char> buffer(1 << 16);
        std::uint64_t length = 0;
        std::uint32_t crc = 0;
        // Crc32 continues from the value so far, so a pack of 100000 bytes may go through as 65536
        // and then 34464 bytes. A file that does not open leaves length and CRC at 0, which the
        // comparison then sets against the record.
        for (std::size_t got; file && (got = file->Read(buffer.data(), buffer.size())) != 0; length += got)
            crc = Crc32(buffer.data(), got, crc);
        if (length != recorded->length || crc != recorded->crc)
            Damage(shown, "its length or CRC-32 is not the one Settings records, so Setup refuses it");
    }
    // The qualifier picks the free function; the bare name would find this member instead.
    const PackCheck check = suite::CheckPack(items_.Files(), items_.ItemPath(name));
    // Relies on an unopened pack carrying at least one problem, whose text is the reason shown.
    if (!check.opened) {
        Damage(shown, check.problems.front().text);
        return;
    }
    for (const PackProblem& problem : check.problems) Damage(shown + ": entry " + problem.entry, problem.text);
    if (check.problems.empty())
        out_ << "  pack " << name << ": " << check.entries << (check.entries == 1 ? " entry, " : " entries, ") << check.bytes
             << " bytes, every block and CRC intact\n";
}

// A single file is its own Setup program, so Setup.exe is asked for in a folder only. Run passes
// over absent programs when it checks signatures, so a missing one has to be named here.
void SetupVerifier::CheckPrograms(const SetupSettings& settings) {
    if (!items_.IsSingleFile() && !items_.Has("Setup.exe")) Damage(items_.Shown("Setup.exe"), "missing");
    if (!items_.Has("UnInstall.exe")) {
        if (settings.createUninstaller != 0) Damage(items_.Shown("UnInstall.exe"), "missing, and Settings asks for an uninstaller");
    }
}

// An empty return means that no folder could be made; scratch_ is then still empty and the next
// call tries again.
std::string SetupVerifier::Scratch(const std::string& name) {
    if (scratch_.empty()) scratch_ = system_.MakeTemporaryFolder();
    return scratch_.empty() ? "" : JoinPath(scratch_, name);
}

// Callers must quote paths in `arguments`, which goes into the shell line as it stands. Both
// output streams go to one log, since RunCommand returns only the exit code. The result is -1
// without a scratch folder; an unreadable log leaves `said` empty but keeps the code.
int SetupVerifier::RunSignatureTool(const std::string& arguments, std::string& said) {
    said.clear();
    const std::string log = Scratch("osslsigncode.log");
    if (log.empty()) return -1;
    const int code =
        system_.RunCommand(std::string(SignatureTool) + " " + arguments + " > " + system_.ShellQuoted(log) + " 2>&1");
    std::vector<unsigned char> bytes;
    std::string error;
    if (system_.ReadWhole(log, bytes, error)) said.assign(bytes.begin(), bytes.end());
    return code;
}

bool SetupVerifier::SignatureToolFound() {
    if (toolFound_ < 0) {
        std::string said;
        toolFound_ = RunSignatureTool("--version", said) == 0 ? 1 : 0;
    }
    return toolFound_ == 1;
}

// Looks for a signature in the file itself before asking for the tool, so an unsigned program is
// reported as such even where the tool is absent. The unsigned and unchecked counts grow whether
// or not the options make the case a damage.
void SetupVerifier::CheckSignature(const SignedProgram& program) {
    std::unique_ptr<PortFile> opened = program.item.empty() ? system_.Files().OpenForReading(program.path)
                                                            : items_.Files().OpenForReading(items_.ItemPath(program.item));
    PortFileBytes bytes(std::move(opened));
    std::uint64_t contentEnd = 0;
    if (!bytes.IsOpen()) return;   // a missing program is named above
    if (!SignedContentEnd(bytes, contentEnd)) {
        Damage(program.shown, SingleFileDamageText(SingleFileDamage::BadSignatureTable));
        return;
    }
    // Content that reaches the end of the file leaves no room for a signature. A file of 5000
    // bytes whose content ends at 4200 counts as signed and goes on to the tool.
    if (contentEnd == bytes.Size()) {
        ++unsigned_;
        if (options_.requireSignatures) {
            Damage(program.shown, "unsigned, and signatures are required");
        } else {
            out_ << "  signature of " << program.shown << ": none\n";
        }
        return;
    }
    if (!SignatureToolFound()) {
        ++unchecked_;
        if (options_.requireSignatures) {
            Damage(program.shown, std::string("its signature cannot be checked: ") + SignatureTool + " is not installed");
        } else {
            out_ << "  signature of " << program.shown << ": not checked, " << SignatureTool << " is not installed\n";
        }
        return;
    }
    std::string file = program.path;
    if (!program.item.empty()) {
        // The tool reads files only: the item goes to a scratch copy.
        std::vector<unsigned char> copy;
        std::string error;
        file = Scratch(program.item);
        // The order matters: nothing is read without a scratch path, and nothing written unless
        // the read worked. If the folder itself failed, `error` is empty and the message ends
        // without a reason.
        if (file.empty() || !items_.Read(program.item, copy, error) || !system_.WriteWhole(file, copy, error)) {
            Damage(program.shown, "cannot copy it for " + std::string(SignatureTool) + (error.empty() ? "" : ": " + error));
            return;
        }
    }
    std::string arguments = "verify ";
    if (!options_.caFile.empty()) arguments += "-CAfile " + system_.ShellQuoted(options_.caFile) + " ";
    std::string said;
    if (RunSignatureTool(arguments + "-in " + system_.ShellQuoted(file), said) == 0) {
        ++verified_;
        out_ << "  signature of " << program.shown << ": verified by " << SignatureTool << "\n";
        return;
    }
    Damage(program.shown, std::string("its signature does not verify; ") + SignatureTool + " says:");
    // Its findings, without the listing of certificates around them.
    std::size_t start = 0;
    // A last line without a newline gives npos, which min turns into the size. For "ab\ncd" the
    // lines are 0 to 2 and 3 to 5, then start is 6 and the loop ends.
    for (std::size_t end; start < said.size(); start = end + 1) {
        end = std::min(said.find('\n', start), said.size());
        std::string line = said.substr(start, end - start);
        // On a line of blanks the search gives npos, which erases the whole line, and no word
        // matches it.
        line.erase(0, line.find_first_not_of(" \t"));
        // The first letters are left off so that "Error" and "error", or "Invalid" and "invalid",
        // both match. The break prints a line once even if several words are in it.
        for (const char* word : {"rror", "ailed", "MISMATCH", "No signature", "nvalid"}) {
            if (line.find(word) == std::string::npos) continue;
            err_ << "    " << line << "\n";
            break;
        }
    }
}

bool SetupVerifier::Run() {
    std::string error;
    if (!items_.Open(system_, path_, error)) {
        err_ << "setupbuild: " << error << "\n";
        return false;
    }
    out_ << path_ << ": " << (items_.IsSingleFile() ? "a single file of " + Counted(items_.Items().size(), "item")
                                                     : std::string("a setup folder"))
         << "\n";
    if (items_.IsSingleFile()) CheckDigests();
    SetupSettings settings;
    if (ReadSettings(settings)) {
        // Packs are numbered from 1: three components ask for items 1, 2 and 3.
        for (std::size_t i = 1; i <= settings.components.size(); ++i) CheckPack(settings, i);
        CheckPrograms(settings);
    }
    if (items_.IsSingleFile()) {
        // The outer file is read where it lies, so its item stays empty; UnInstall.exe lies inside
        // it and needs the scratch copy.
        CheckSignature({path_, "", path_});
        if (items_.Has("UnInstall.exe")) CheckSignature({items_.Shown("UnInstall.exe"), "UnInstall.exe", ""});
    } else {
        for (const char* program : {"Setup.exe", "UnInstall.exe"}) {
            if (items_.Has(program)) CheckSignature({items_.Shown(program), "", items_.ItemPath(program)});
        }
    }
    // Zero counts are left out except the verified one, as in "signatures: 1 verified, 1
    // unsigned". The text is printed only when no damage was counted.
    std::string signatures = "signatures: " + std::to_string(verified_) + " verified";
    if (unsigned_ > 0) signatures += ", " + std::to_string(unsigned_) + " unsigned";
    if (unchecked_ > 0) signatures += ", " + std::to_string(unchecked_) + " not checked (" + SignatureTool + " is not installed)";
    if (damages_ > 0) {
        err_ << "setupbuild: " << path_ << ": " << Counted(damages_, "damage") << " found\n";
        return false;
    }
    out_ << path_ << ": sound; " << signatures << "\n";
    return true;
}

}  // namespace

// The verifier lives for this call only, so its cleanup runs before the caller gets the result.
bool VerifySetup(const std::string& path, const VerifyOptions& options, BuilderSystem& system, std::ostream& out,
                 std::ostream& err) {
    SetupVerifier verifier(path, options, system, out, err);
    return verifier.Run();
}

}  // namespace suite
