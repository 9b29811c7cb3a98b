#pragma once
// The facts a run hands its frontend beside the finished texts the window shows: one record per
// item the run takes up, the facts of a question or an error box, of a password question, and of
// the closing summary. Each frontend words these itself (the window its boxes, the command line
// its lines and JSON); nobody needs to take a text apart to learn what happened.
#include <cstdint>
#include <string>
#include <vector>

#include "core/ResultCodes.h"

namespace qv {

// Numbers as the settings file stores them.
enum class TRestoreMode : int { rmDirectory = 0, rmFiles = 1, rmSchedule = 2 };

// What a run does (TRestoreJob::Start). Only a restore writes; the others create, change and
// delete nothing, neither at the target nor anywhere else.
enum class TRunKind : int {
    rkRestore = 0,  // restore the files
    rkVerify = 1,   // read and check every file as a restore would (headers, inflate, CRC and length,
                    // authentication codes); passwords are asked as for a restore
    rkPlan = 2,     // make every decision a restore would make (overwrite rule, what stands in the
                    // way at the target, passwords: asked, and tried on each record's header)
    rkList = 3,     // name what a restore would take (stored form, size, time); reads no file's
                    // content and asks nothing
};

// Icon of the summary.
enum class TSummaryIcon : int { siInfo = 0, siError = 1 };

// What happened to one item. In a plan: what the restore would do with it; in a verify: isRestored
// means read and checked in full without a fault; in a list: isRestored means a restore would take it.
enum class TItemState : int {
    isRestored = 0,  // its target was written (Code 0)
    isKept = 1,      // not written: the overwrite rule kept the existing target (Cause says which)
    isSkipped = 2,   // not written because the user chose so (Cause: Skip, Cancel or Stop)
    isFailed = 3,    // not done: Cause and/or Code say why (a warning Code: the file is in place
                     // but its time or attributes could not be set)
};

// Why, beside the state. A kept or skipped item always names its cause; a failed item names one,
// or icNone when its Code (a worker's or the zip reader's result) says it all. The numbers are kept;
// a new cause is added at the end.
enum class TItemCause : int {
    icNone = 0,
    // kept by the overwrite rule
    icNever = 1,       // mode Never, and the target exists
    icNotNewer = 2,    // mode Only older: the backup copy is not newer than the target by more than
                       // the tolerance (TimeDiff = backup time - target time, in seconds)
    icOneHour = 3,     // mode Only older: newer by one hour within the tolerance, and the one-hour
                       // allowance is on (TimeDiff as above)
    // skipped by the user
    icUserSkip = 4,    // Skip at the password prompt
    icCancelled = 5,   // Cancel at the password prompt; the run ends after this item
    icStopped = 6,     // Stop while the item was restored; its target stays as it was
    // failed
    icReadOnlyKept = 7,     // the target is a read-only file that may not be replaced (Code: could not create file)
    icNotFound = 8,         // a named source that does not exist
    icNotAFile = 9,         // a named source that is a folder, in the file system or in the archive
    icGzipHeader = 10,      // the gzip header cannot be read (Code 0x2004 in mode From schedule, else 0)
    icNotInArchive = 11,    // the archive holds no member of that name (or none below that folder)
    icNoMember = 12,        // the path names an archive, not a member in it
    icFolderUnreadable = 13,// a folder that cannot be listed (SystemError says why)
    icNoPassword = 14,      // the frontend had no password to give (its own cause, see TPasswordAnswer)
    icWrongPassword = 15,   // the one password the frontend had does not open the item (its own cause)
    icFolderLink = 16,      // the selected folder is a link to a folder, which is never entered
    icSameTarget = 17,      // another member of this run has been restored to the same target path
                            // (Code: could not extract file); the first one stays
};

// What kind of item it is.
enum class TItemKind : int {
    ikFile = 0,       // a backup file copied as it is (also a ".gz"/".gze" file when unpacking is off)
    ikGzip = 1,       // a ".gz" or ".gze" file, unpacked (Encrypted for ".gze")
    ikEncrypted = 2,  // an ".enc" file
    ikMember = 3,     // a member of a zip archive
    ikFolder = 4,     // a folder (of the file system or inside an archive)
};

// One item the run took up: a selected file or member, a file or member found below the selected
// folder, a candidate of the schedule, or a folder that could not be walked.
struct TItemRecord {
    TItemState State = TItemState::isRestored;
    TItemCause Cause = TItemCause::icNone;
    TItemKind Kind = TItemKind::ikFile;
    bool Encrypted = false;
    // The backup file or folder; a member as the archive's path, the delimiter and the stored name
    // (the form a member is selected in).
    std::string Source;
    // For a member (or a folder inside an archive): the archive file and the stored name (or the
    // path asked for when the archive holds none of it). Empty otherwise.
    std::string Archive;
    std::string Member;
    // The full path the item is (or would be) written to; empty when the run did not get as far as
    // choosing one (not found, header unreadable, a folder).
    std::string Target;
    // The result code of the worker or of the zip reader; 0 when there is none.
    TResultCode Code = 0;
    // Kept by mode Only older: backup time - target time in seconds.
    int32_t TimeDiff = 0;
    // The system's error number and its text where the operating system gave the cause (a refused
    // create, a folder that cannot be listed, a full disk); 0 and empty otherwise. SystemError may
    // also hold errUnsafeName (core/TargetDir.h).
    int SystemError = 0;
    std::string SystemText;
    // Bytes the item counts with: a plain file's size, the unpacked size of a gzip file, an ".enc"
    // file's size less 30, a member's unpacked size; -1 when unknown.
    int64_t Size = -1;
    // Bytes the item takes in the backup: the backup file's size, a member's compressed size; -1
    // when unknown.
    int64_t StoredSize = -1;
    // The backup copy's last-write time in Unix seconds (a member's stored MS-DOS time taken as local
    // time); 0 when unknown.
    uint32_t Time = 0;
    // Restore and plan: a file was at the target path before (it was or would be replaced, or kept
    // by the overwrite rule); false when the path was free or the run did not look.
    bool TargetExists = false;
    // Mode From schedule: the backup set the chosen copy lies in, and its drive folder when the
    // sets have them, below the base folder ("BD2", "BD2/C").
    std::string Set;
};

// The decision a plan shows for an item (from its record, see PlanDecision).
enum class TPlanDecision : int {
    pdNew = 0,           // written; nothing was there
    pdReplace = 1,       // written over the file that is there
    pdKeepNotNewer = 2,  // kept: the target is not older by more than the tolerance (TimeDiff)
    pdKeepOneHour = 3,   // kept: the one-hour allowance
    pdKeepNever = 4,     // kept: mode Never
    pdKeepReadOnly = 5,  // kept: a read-only target that may not be replaced
    pdRefuseUnsafe = 6,  // refused: a name that would leave the target folder
    pdWouldFail = 7,     // not restored: Cause and/or Code say why (no password, not found, ...)
    pdSkipped = 8,       // not restored by the user's choice (Skip, Cancel, Stop)
};
inline constexpr int kPlanDecisionCount = 9;

inline TPlanDecision PlanDecision(const TItemRecord& item) {
    switch (item.State) {
        case TItemState::isRestored:
            return item.TargetExists ? TPlanDecision::pdReplace : TPlanDecision::pdNew;
        case TItemState::isKept:
            return item.Cause == TItemCause::icNever     ? TPlanDecision::pdKeepNever
                   : item.Cause == TItemCause::icOneHour ? TPlanDecision::pdKeepOneHour
                                                         : TPlanDecision::pdKeepNotNewer;
        case TItemState::isSkipped:
            return TPlanDecision::pdSkipped;
        case TItemState::isFailed:
            break;
    }
    if (item.Cause == TItemCause::icReadOnlyKept) return TPlanDecision::pdKeepReadOnly;
    if (ErrorNumber(item.Code) == rcUnsafeName) return TPlanDecision::pdRefuseUnsafe;
    return TPlanDecision::pdWouldFail;
}

// Items of a run by state.
struct TItemCounts {
    unsigned Restored = 0;
    unsigned Kept = 0;
    unsigned Skipped = 0;
    unsigned Failed = 0;

    void Add(TItemState state) {
        switch (state) {
            case TItemState::isRestored: ++Restored; break;
            case TItemState::isKept: ++Kept; break;
            case TItemState::isSkipped: ++Skipped; break;
            case TItemState::isFailed: ++Failed; break;
        }
    }
};

// What a question or an error box is about.
enum class TMessageId : int {
    miCreateTarget = 0,        // question: the target folder (Path) does not exist; create it?
    miTargetNotEmpty = 1,      // question: the target folder (Path) is not empty; restore anyway?
    miStartSchedule = 2,       // question: Count candidates found; start?
    miNoFilesSelected = 3,     // error: mode Files with nothing selected
    miNoSourceSelected = 4,    // error: no source folder selected
    miNoFilesFound = 5,        // error: the schedule scan found no candidate below Path
    miTargetInsideSource = 6,  // error: the target (Path) lies inside the folder to restore (Source)
    miItemFailed = 7,          // error: the one selected item failed (Code; Path: its name as the error
                               // list would show it); its record came before
};

struct TMessage {
    TMessageId Id = TMessageId::miCreateTarget;
    // The text as the window shows it: translated, lines broken by "\r\n".
    std::string Text;
    std::string Path;     // the folder or file it is about (see TMessageId), else empty
    std::string Source;   // miTargetInsideSource: the folder to restore; miItemFailed: the item's source
    uint64_t Count = 0;   // miStartSchedule: the number of candidates
    TResultCode Code = 0; // miItemFailed: the item's result code
};

// The kind of encrypted item a password is asked for, and what OK with an empty password does:
// an ".enc" file is then copied as it is, with ".enc" added to its target name; a ".gze" file is
// given to its worker without a password and fails (decryption failed); for a member the password
// is asked again.
enum class TEncryptedKind : int { ekEncFile = 0, ekGzeFile = 1, ekMember = 2 };

struct TPasswordQuestion {
    // Title and prompt as the window's password dialog shows them (prompt lines broken by "\r\n").
    std::string Title;
    std::string Prompt;
    TEncryptedKind Kind = TEncryptedKind::ekEncFile;
    std::string File;     // the item's Source (see TItemRecord)
    std::string Archive;  // for a member: the archive and the stored name
    std::string Member;
    bool AfterWrongPassword = false;  // asked again because the last password did not open it
};

// Results of the password prompt, the standard modal results: OK, Cancel, Skip (Yes).
enum class TPasswordResult : int { prOK = 1, prCancel = 2, prSkip = 6 };

struct TPasswordAnswer {
    TPasswordResult Result = TPasswordResult::prCancel;
    // With Skip: icUserSkip when someone chose Skip (the item is skipped). A frontend that answers
    // for nobody names its own cause instead (icNoPassword, icWrongPassword): the item then
    // counts as failed.
    TItemCause SkipCause = TItemCause::icUserSkip;
};

// The closing summary.
struct TRunSummary {
    // As the window shows it: without errors an information box with Info alone (Icon siInfo,
    // Details empty); with errors the information dialog with Title, Info, the error icon and
    // Details, the error list (two lines per item: "Error restoring file: " + name, then three
    // blanks and the result text; a header that cannot be read has one line).
    std::string Title;
    std::string Info;
    TSummaryIcon Icon = TSummaryIcon::siInfo;
    std::vector<std::string> Details;
    // The facts.
    TRunKind Kind = TRunKind::rkRestore;
    TRestoreMode Mode = TRestoreMode::rmFiles;
    unsigned Copied = 0;      // files copied (the number in Info)
    unsigned Errors = 0;      // errors counted in Info (by the window's rules, which leave some out)
    unsigned Candidates = 0;  // mode From schedule: candidates found
    int64_t CopiedSize = 0;   // mode From schedule: bytes of the copied candidates
    int64_t TotalSize = 0;    // mode From schedule: bytes of all candidates
    TItemCounts Items;        // every record of the run, by state
    unsigned Decisions[kPlanDecisionCount] = {};  // a plan: its records by decision
};

}  // namespace qv
