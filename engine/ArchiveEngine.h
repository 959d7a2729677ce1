#pragma once

#include "engine/ArchiveAction.h"
#include "engine/ArchiveEntry.h"
#include "engine/ArchiveRequest.h"
#include "engine/CapturedText.h"

#include <fcntl.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace loomia {

class OutputFilter;
class TemporaryFolder;
class WriteWatch;

// Where the tools of one read work: a folder private to the read, open, the
// only one they may change; inside it the folder that is their TMPDIR, so
// nothing of theirs lands in the shared temporary folder.
struct ToolWorkspace {
    int folder = AT_FDCWD;
    // The tools start in it (an extraction's private folder); otherwise in
    // the application's working folder, as tools without one of their own do.
    bool startHere = false;
    // Their temporary folder, by path (a tool takes no descriptor for it).
    std::filesystem::path temporary;
    // Confined to the folder (see ToolConfinement).
    bool confined = false;
    // The place the user knows the folder's file system by (the extraction's
    // target, or the temporary folder), for messages.
    std::filesystem::path shown;
    // What the tools write is watched for as long as they work here (not owned).
    WriteWatch* watch = nullptr;
};

// How one tool process is run.  The defaults are what most call sites want:
// inherited working folder, output emitted line by line, no entry counting,
// a non-zero exit is a failure.
struct RunOptions {
    std::optional<std::filesystem::path> cwd;
    bool capture = false;
    std::optional<int> entryTotal;
    bool allowFailure = false;
    // Written to the tool's standard input (instead of the null device) so a
    // password can stay off the command line.  Empty: standard input is /dev/null.
    std::string stdinPayload;
    // For a tool that takes a password only as an argument or on a terminal:
    // it runs on a pseudo-terminal, and whenever it prints `prompt` there,
    // `answer` and a line end are typed; the prompt stays out of its output.
    // A tool that keeps asking (a wrong answer) is stopped after a few tries.
    struct TerminalAnswer {
        std::string prompt;
        std::string answer;
    };
    std::optional<TerminalAnswer> terminalAnswer;
    // Output lines (without their line end) that make the run a failure even
    // when the tool exits with 0: a tool that skips damaged data and carries on.
    std::vector<std::string> failingLines;
    // Standard output goes to the null device and only standard error is
    // read: for a test that has a tool extract to standard output.
    bool discardOutput = false;
    // With capture: the text goes here as it arrives; run() then returns only
    // what this reader kept of it.  Not owned.
    CapturedText* captureInto = nullptr;
    // A tool whose standard output is this tool's standard input (a decoder
    // in front of the system TAR), so the data between them is never stored.
    // Its messages join the tool's output, and the progress follows how much
    // of `input` (the file it decodes) it has read.  Cancelling stops both;
    // the run fails when either fails.
    struct Feeder {
        std::filesystem::path tool;
        std::vector<std::string> arguments;
        std::filesystem::path input;
    };
    std::optional<Feeder> feeder;
    // What passes passwords to a tool is wiped when the options go.
    ~RunOptions();

    // Without entryTotal: the system TAR's "x " lines still report entry
    // names through entryProgress (with no total expected).
    bool entryNames = false;
    // Sees the output lines before the log and has the last word on the
    // exit status (not with capture).  Not owned.
    OutputFilter* outputFilter = nullptr;
};

// The operating-system tools the engine drives.  Linux has only tar (as
// bsdtar); the others are small stand-ins of ours.  All of them are reached
// through the resource folder's Tools/system, so tests can put fakes there.
enum class SystemTool { tar, ditto, hdiutil, aa, xip };

// Runs one archive request at a time by driving command-line archive tools.
// One engine serves one queue run or one drag-out; its cancellation is final.
class ArchiveEngine {
public:
    using EmitCallback = std::function<void(std::string_view)>;
    using ProgressCallback = std::function<void(std::optional<double>)>;
    using EntryProgressCallback = std::function<void(std::string_view, int, int)>;
    // Takes the row by value: a reader hands it over without a copy.
    using CatalogEntryCallback = std::function<void(ArchiveEntry)>;
    // Asks the user for a password (wasWrong: one was tried and failed);
    // none or the empty text means declined.  May block.
    using PasswordRequest = std::function<std::optional<std::string>(bool wasWrong)>;

    explicit ArchiveEngine(std::filesystem::path resources);
    ArchiveEngine(const ArchiveEngine&) = delete;
    ArchiveEngine& operator=(const ArchiveEngine&) = delete;

    // Callbacks, set by the owner after construction.  They run on the thread
    // that called execute(); the engine never dispatches.
    EmitCallback emit = [](std::string_view) {};
    ProgressCallback progress = [](std::optional<double>) {};
    EntryProgressCallback entryProgress = [](std::string_view, int, int) {};
    // Empty unless a listing is collecting rows.
    CatalogEntryCallback catalogEntry;

    const std::filesystem::path& resources() const { return resources_; }

    // Any thread, any number of times.  Terminates the running tool's whole
    // process group.
    void cancel();
    // Any thread: kills the running tools (their whole process groups) at
    // once, without cancelling the engine; a read's WriteWatch does so when
    // the read must not go on.
    void stopTools();
    bool isCancelled() const;

    // The resource-folder tool of that name ("rar" and "archive-reader" under
    // Tools/x86_64, all others under Tools/shared).  Existence is not checked.
    std::filesystem::path tool(std::string_view name) const;
    // The same for a resource folder, before any engine exists.
    static std::filesystem::path tool(const std::filesystem::path& resources, std::string_view name);
    // The tool that plays the role of an operating-system tool under /usr/bin.
    std::filesystem::path systemTool(SystemTool role) const;

    // A fresh "Loomia-<UUID>" folder (mode 0700) in $TMPDIR or /tmp.
    std::filesystem::path temporaryDirectory() const;
    // The same as a recorded folder that removes itself (what the engine's
    // own reads and packs use; see TemporaryFolder).
    TemporaryFolder temporaryFolder() const;
    // At most count bytes from the start of the file; a relative path is
    // taken from the open folder `at`.
    static std::vector<std::uint8_t> readPrefix(const std::filesystem::path& url, std::size_t count,
                                                int at = AT_FDCWD);

    // While an archive is extracted: its private folder, open (see
    // StagingFolder).  Every tool starts there, so relative paths in its
    // arguments lead inside it whatever happens to the folder's name
    // meanwhile; the engine's own file work on such paths is done relative
    // to it as well.  AT_FDCWD otherwise.
    int toolFolder() const { return workspace_.startHere ? workspace_.folder : AT_FDCWD; }
    // While an archive is read: its tools run under a filter that refuses
    // them device nodes, pipes and sockets (SpawnOptions::refuseSpecialFiles).
    bool refusesSpecialFiles() const { return reading_; }
    // While an archive is read, where the kernel allows it: its tools can
    // change nothing outside their workspace (see ToolConfinement).  Where it
    // does not, the readers refuse what would make a tool change something
    // outside through a link.
    bool confinesTools() const { return reading_ && workspace_.confined; }
    // The folder of the current read's tools (see ToolWorkspace).
    const ToolWorkspace& toolWorkspace() const { return workspace_; }

    // Runs one tool to its end on the calling thread.  Returns the captured
    // output, or the empty text when not capturing.
    std::string run(const std::filesystem::path& tool, const std::vector<std::string>& arguments,
                    const RunOptions& options = {});

    // The entry point for one request.
    void execute(const ArchiveRequest& request);

    // Listing rows for the contents browser, in the order reported.  With a
    // request: when the names are encrypted and the password does not open
    // them, asks (wasWrong when a password was tried) until one does;
    // declining cancels the engine.
    std::vector<ArchiveEntry> catalog(const std::filesystem::path& archive, const std::string& password,
                                      const PasswordRequest& request = {});

    // The password to use for extracting the archive; asks through request
    // (wasWrong) while the candidate fails.  Declining cancels the engine.
    std::string extractionPassword(const std::filesystem::path& archive, const std::string& initial,
                                   const std::function<std::optional<std::string>(bool)>& request);

    // When extractionPassword has just seen a complete test of this very
    // file accept this password: the number of entries its listing showed.
    // Taken once; the ZIP reader then neither lists nor tests again.
    std::optional<std::size_t> takePasswordConfirmation(const std::filesystem::path& archive,
                                                        const std::string& password);

    // The engine's own WPRESS reader.
    void wpress(const std::filesystem::path& archive, ArchiveAction action,
                const std::filesystem::path& target);

    static bool isInstallShield(const std::filesystem::path& url);
    static std::filesystem::path commonRoot(const std::vector<std::filesystem::path>& files);

    // Building blocks of execute(); public so the listing and tests can reach them.
    void pack(const ArchiveRequest& request);
    void read(const ArchiveRequest& request);
    void createTar(const std::filesystem::path& archive, const std::filesystem::path& root,
                   const std::vector<std::string>& inputs);
    // entryCount: the number of entries when the caller already knows it,
    // which spares the counting pass.  only: unpack just that entry.
    void tarRead(const std::filesystem::path& archive, ArchiveAction action,
                 const std::filesystem::path& target, const std::string& password,
                 std::optional<int> entryCount = std::nullopt,
                 const std::optional<EntrySelection>& only = std::nullopt);
    void sevenRead(const ArchiveRequest& request, const std::filesystem::path& archive,
                   const std::filesystem::path& target);
    void streamRead(const ArchiveRequest& request, const std::filesystem::path& archive,
                    const std::filesystem::path& target, const std::filesystem::path& temp);
    // Tests (action test) or extracts into target (action unpack) the TAR
    // that `decoder` writes to its standard output, without storing it
    // anywhere.
    void tarReadFed(const RunOptions::Feeder& decoder, ArchiveAction action,
                    const std::filesystem::path& target);
    void detach(const std::filesystem::path& mountPoint);

private:
    // The archive (by its file's identity) and password of the last passed
    // password test, with the listing's entry count.
    struct PasswordConfirmation {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        std::int64_t modifiedNanoseconds = 0;
        std::string password;
        std::size_t entries = 0;
    };
    // read() of an extraction: into the request's destination.
    void unpackInto(const ArchiveRequest& request, const std::filesystem::path& archive,
                    const std::string& ext);
    void confirmPassword(const std::filesystem::path& archive, const std::string& password,
                         std::size_t entries);
    void forgetPasswordConfirmation();

    const std::filesystem::path resources_;
    mutable std::mutex lock_;
    std::optional<pid_t> current_; // process group of the running tool
    std::optional<pid_t> feeder_;  // and of the tool that feeds it, if any
    bool stopped_ = false;
    ToolWorkspace workspace_;
    bool reading_ = false;
    std::optional<PasswordConfirmation> confirmation_; // the worker's thread only

    friend class RunningTool;
    friend class ToolScope;
};

// While an archive is read: sets the engine's tool workspace for the scope's
// lifetime (toolFolder(), refusesSpecialFiles(), confinesTools()).
class ToolScope {
public:
    ToolScope(ArchiveEngine& engine, ToolWorkspace workspace)
        : engine_(engine), workspace_(std::exchange(engine.workspace_, std::move(workspace))),
          reading_(std::exchange(engine.reading_, true)) {}
    ToolScope(const ToolScope&) = delete;
    ToolScope& operator=(const ToolScope&) = delete;
    ~ToolScope() {
        engine_.workspace_ = std::move(workspace_);
        engine_.reading_ = reading_;
    }

private:
    ArchiveEngine& engine_;
    ToolWorkspace workspace_;
    const bool reading_;
};

// The two cancellation messages of the runner.
inline constexpr std::string_view cancelledMessage =
    "Abgebrochen. Unvollständige Ausgabedateien können vorhanden sein.";
inline constexpr std::string_view cancelledBeforeLaunchMessage = "Abgebrochen.";
// Something extracted was removed (or moved away) while the tools ran: what
// would land is not what the archive holds.  The target's path follows on a
// line of its own.
inline constexpr std::string_view extractedItemsRemovedMessage =
    "Während des Entpackens wurden entpackte Dateien aus dem Zielordner entfernt.";
// A confined tool that failed because the archive made it change something
// outside its folder.
inline constexpr std::string_view changeOutsideRefusedMessage =
    "Das Archiv wollte etwas außerhalb des Zielordners ändern. Das wurde verhindert; Details stehen im "
    "Protokoll.";
// A tool that reported damaged data although it ended without an error.
inline constexpr std::string_view damagedArchiveMessage =
    "Das Archiv ist beschädigt: nicht alle Einträge konnten gelesen werden.";

} // namespace loomia
