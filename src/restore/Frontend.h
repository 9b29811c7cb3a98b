#pragma once
// The one interface through which the restore engine meets its user: what it reads (selections and
// options), what it reports (file, progress, status), what it asks and tells. The window, the command
// line and the tests each implement it. All texts are UTF-8; paths use the platform delimiter.
//
// Beside the finished texts the window shows, every report carries its facts (restore/RunRecords.h):
// a record for each item the run takes up (ItemDone), the facts of every question and error box,
// of the password question and of the summary, and the bytes done of the item being restored.
// A frontend words what it shows from these facts; it never needs to take a text apart.
//
// Every call comes from the thread that runs TRestoreJob::Start. Pump() is called while the engine
// waits (for a worker, during a pause, during a member extraction); inside it, and inside any other
// call, the frontend may call Stop() or Pause() of the job: those are the only calls it may make into
// a running job.
#include <cstdint>
#include <string>
#include <vector>

#include "restore/RunRecords.h"
#include "restore/SecretBytes.h"

namespace qv {

enum class TOverwriteMode : int { omAlways = 0, omOlder = 1, omNever = 2 };

// Where an error box goes: at the Start button, or centred on the screen.
enum class TBoxPlace : int { bpAtButton = 0, bpCentred = 1 };

// A whole calendar day (the reference date of mode From schedule).
struct TCalendarDay {
    int Year = 1970;
    int Month = 1;  // 1..12
    int Day = 1;    // 1..31
};

class TRestoreFrontend {
public:
    virtual ~TRestoreFrontend() = default;

    // ---- read: selections and options ----
    virtual TRestoreMode RestoreMode() = 0;
    virtual std::string TargetText() = 0;
    virtual TOverwriteMode OverwriteMode() = 0;
    // Clear the read-only attribute of a target that is going to be overwritten.
    virtual bool OverwriteProtected() = 0;
    // Unpack ".gz"/".gze" files (otherwise they are copied unchanged).
    virtual bool UnpackGzip() = 0;
    virtual TCalendarDay ReferenceDate() = 0;
    // Backup-set mask (e.g. "BD*"; empty = every set) and drive mask (empty = no drive folders).
    virtual std::string SetMask() = 0;
    virtual std::string DriveMask() = 0;
    // The selected source folder (modes Directory and From schedule); empty when none is selected.
    // It may name a folder inside a zip archive: ".../arch.zip/sub".
    virtual std::string SelectedFolder() = 0;
    // The selected files in list order (mode Files); zip members as ".../arch.zip/path/in/archive".
    virtual std::vector<std::string> SelectedFiles() = 0;
    // Tolerance of the timestamp comparison in seconds, and whether a difference of one hour
    // (within the tolerance) is ignored.
    virtual int32_t DeltaTime() = 0;
    virtual bool DstIgnore() = 0;

    // ---- report ----
    // The file being restored, full path or member name; the frontend shortens it to its width.
    virtual void ShowFile(const std::string& path) = 0;
    // Progress 0..100 (of the file in modes Files and Directory, of the run in mode From schedule).
    virtual void ShowProgress(int position) = 0;
    // Bytes of the item being restored: done so far and its total (-1 when unknown), in every
    // mode, zip members included. Comes per block of a large item (a small one moves in one block
    // and reports nothing); the item's record then gives its Size. A frontend that shows a rate
    // measures the time itself.
    virtual void ShowBytes(int64_t done, int64_t total) = 0;
    // Whether ShowProgress and ShowBytes show anything while an item moves. When they do not (a
    // frontend that draws no live display), the engine leaves them out during an item, so that its
    // worker need not hand every block over to this thread; Pump() is still called while it waits.
    virtual bool ShowsItemProgress() { return true; }
    // Endless busy display on (the schedule scan) or back to the normal bar.
    virtual void ShowBusy(bool busy) = 0;
    // The status panel (file text and bar) shown during a run, hidden at its end. Shown also means:
    // the run is active and Pause may be pressed; hidden: the pause button is disabled again.
    virtual void ShowStatus(bool shown) = 0;
    // One item of the run has ended, whatever happened to it (see TItemRecord). Every item the run
    // takes up gets exactly one record, in the order they end; items not taken up (after Stop or
    // Cancel) get none. The record of the one selected item that fails comes before its error box.
    virtual void ItemDone(const TItemRecord& item) = 0;

    // ---- ask and tell ----
    // Yes/No question, default Yes; true for Yes. `question.Text` is the window's text.
    virtual bool Confirm(const TMessage& question) = 0;
    // An error box, at the Start button or centred on the screen.
    virtual void Error(const TMessage& message, TBoxPlace place) = 0;
    // Password prompt with OK, Cancel and Skip. On OK the typed text (UTF-8) goes to `password`
    // (empty: OK without a password, see TEncryptedKind); otherwise `password` stays untouched.
    virtual TPasswordAnswer AskPassword(const TPasswordQuestion& question, TSecretBytes& password) = 0;
    // The closing summary: Info alone in an information box when the run counted no errors, else
    // the information dialog with its expandable list of error lines (see TRunSummary). Not shown
    // when the run ended before its summary (a question answered No, nothing selected or found).
    virtual void ShowSummary(const TRunSummary& summary) = 0;

    // ---- pump ----
    // Process pending user events (so that Stop and Pause can be pressed). Called while the engine
    // waits; it must not block for long.
    virtual void Pump() = 0;
};

}  // namespace qv
