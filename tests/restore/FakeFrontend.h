/*
 * Stands in for the user interface of a restore job, so that a test can run the job without a
 * window. A test fills in the selections and the queued answers, starts the job, and then compares
 * what the job asked, showed and reported with what it expects. The job reads the settings through
 * the overrides, and its calls back are recorded before a hook runs or an answer is given. Nothing
 * here empties the records, so they add up over several runs unless the test clears them.
 */
#pragma once
// A scripted frontend for the restore job: fixed selections and options, queued answers to
// questions and password prompts, and hooks that press Stop or Pause at chosen moments.
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "restore/Frontend.h"

namespace qvtest {

// One queued reply to a password prompt. The password is handed over only with prOK, and the skip
// cause goes back with whatever result is scripted.
struct TPromptAnswer {
    qv::TPasswordResult Result;
    std::string Password;
    // The default lets a test write just the result and the password in braces.
    qv::TItemCause SkipCause = qv::TItemCause::icUserSkip;
};

// The members are public and plain, so a test can change them between two runs of the same job.
// The hooks are called directly from the overrides and may call the job while it runs.
class TFakeFrontend : public qv::TRestoreFrontend {
public:
    // Selections and options (read by the job).
    qv::TRestoreMode Mode = qv::TRestoreMode::rmFiles;
    std::string Target;
    qv::TOverwriteMode Overwrite = qv::TOverwriteMode::omAlways;
    bool Protected = false;
    bool Unpack = true;
    qv::TCalendarDay Day;
    std::string Sets;
    std::string Drives;
    std::string Folder;
    std::vector<std::string> Files;
    int32_t Delta = 2;
    bool Dst = false;
    bool ItemDisplay = true;  // ShowsItemProgress

    // Script.
    std::deque<bool> Answers;              // Confirm answers; Yes when empty
    // Taken from the front, one for each prompt, so the order must match the order in which the
    // job asks.
    std::deque<TPromptAnswer> Passwords;   // prompt answers; Cancel when empty
    std::function<void()> OnPump;          // called from Pump
    std::function<void(int)> OnProgress;   // called from ShowProgress
    std::function<void(const std::string&)> OnFile;  // called from ShowFile

    // Record.
    std::vector<std::string> Questions;
    // The full messages behind the texts in Questions; both grow together, so equal indexes belong
    // to the same question.
    std::vector<qv::TMessage> QuestionFacts;
    std::vector<std::string> Prompts;
    std::vector<qv::TPasswordQuestion> PromptFacts;
    std::vector<std::string> Infos;        // the summary of a run without counted errors
    std::vector<std::pair<std::string, qv::TBoxPlace>> Errors;
    std::vector<qv::TMessage> ErrorFacts;
    std::vector<qv::TItemRecord> Items;    // ItemDone, in order
    std::vector<std::pair<int64_t, int64_t>> Bytes;  // ShowBytes
    std::vector<std::string> Shown;        // ShowFile texts
    std::vector<int> ProgressValues;
    std::vector<bool> StatusChanges;
    std::vector<bool> BusyChanges;
    int Pumps = 0;
    // Set when a summary needs the dialog and not reset here, so it stays true for later runs of
    // the same frontend.
    bool SummaryShown = false;
    std::string SummaryTitle, SummaryInfo;
    qv::TSummaryIcon SummaryIcon = qv::TSummaryIcon::siInfo;
    std::vector<std::string> SummaryDetails;
    // The last summary in full, kept whichever way it was shown.
    qv::TRunSummary Summary;

    qv::TRestoreMode RestoreMode() override { return Mode; }
    std::string TargetText() override { return Target; }
    qv::TOverwriteMode OverwriteMode() override { return Overwrite; }
    bool OverwriteProtected() override { return Protected; }
    bool UnpackGzip() override { return Unpack; }
    qv::TCalendarDay ReferenceDate() override { return Day; }
    std::string SetMask() override { return Sets; }
    std::string DriveMask() override { return Drives; }
    std::string SelectedFolder() override { return Folder; }
    std::vector<std::string> SelectedFiles() override { return Files; }
    int32_t DeltaTime() override { return Delta; }
    bool DstIgnore() override { return Dst; }

    void ShowFile(const std::string& path) override {
        // Recorded before the hook runs, so the hook already counts the current file: at the
        // twentieth file Shown.size() is 20.
        Shown.push_back(path);
        if (OnFile) OnFile(path);
    }
    void ShowProgress(int position) override {
        ProgressValues.push_back(position);
        if (OnProgress) OnProgress(position);
    }
    void ShowBytes(int64_t done, int64_t total) override { Bytes.emplace_back(done, total); }
    bool ShowsItemProgress() override { return ItemDisplay; }
    void ShowBusy(bool busy) override { BusyChanges.push_back(busy); }
    void ShowStatus(bool shown) override { StatusChanges.push_back(shown); }
    void ItemDone(const qv::TItemRecord& item) override { Items.push_back(item); }
    bool Confirm(const qv::TMessage& question) override {
        Questions.push_back(question.Text);
        QuestionFacts.push_back(question);
        // An empty queue means Yes. A test queues an answer only to say No or to fix a sequence;
        // with {false} queued, the first question gets No and the next one Yes.
        if (Answers.empty()) return true;
        const bool a = Answers.front();
        Answers.pop_front();
        return a;
    }
    void Error(const qv::TMessage& message, qv::TBoxPlace place) override {
        Errors.emplace_back(message.Text, place);
        ErrorFacts.push_back(message);
    }
    qv::TPasswordAnswer AskPassword(const qv::TPasswordQuestion& question, qv::TSecretBytes& password) override {
        Prompts.push_back(question.Prompt);
        PromptFacts.push_back(question);
        // An empty queue means Cancel, the opposite of Confirm. A prompt that a test did not
        // expect therefore ends in a cancelled run and not in an endless series of retries.
        if (Passwords.empty()) return {qv::TPasswordResult::prCancel};
        TPromptAnswer a = Passwords.front();
        Passwords.pop_front();
        // With Skip or Cancel the caller's buffer is left untouched.
        if (a.Result == qv::TPasswordResult::prOK) password.Assign(a.Password);
        return {a.Result, a.SkipCause};
    }
    // As the window shows it: a plain information box without counted errors, else the dialog.
    void ShowSummary(const qv::TRunSummary& summary) override {
        Summary = summary;
        // Both conditions must hold: an information icon with detail lines still goes to the
        // dialog fields.
        if (summary.Icon == qv::TSummaryIcon::siInfo && summary.Details.empty()) {
            Infos.push_back(summary.Info);
            return;
        }
        SummaryShown = true;
        SummaryTitle = summary.Title;
        SummaryInfo = summary.Info;
        SummaryIcon = summary.Icon;
        SummaryDetails = summary.Details;
    }
    // The records of one state.
    std::vector<qv::TItemRecord> ItemsIn(qv::TItemState state) const {
        // Copies the matching records in the order in which they were reported.
        std::vector<qv::TItemRecord> out;
        for (const auto& i : Items)
            if (i.State == state) out.push_back(i);
        return out;
    }
    // Everything shown, for failure messages.
    std::string Dump() const {
        // The summary line is written even if no dialog was shown; its text is then empty, and the
        // result stands in an "info" line instead.
        std::string out = "summary: " + SummaryInfo + "\n";
        for (const auto& d : SummaryDetails) out += "  " + d + "\n";
        for (const auto& e : Errors) out += "error: " + e.first + "\n";
        for (const auto& i : Infos) out += "info: " + i + "\n";
        for (const auto& p : Prompts) out += "prompt: " + p + "\n";
        // State and cause appear as the numbers of their enumerators, to be looked up in the
        // declarations.
        for (const auto& i : Items)
            out += "item: " + i.Source + " state " + std::to_string(static_cast<int>(i.State)) + " cause " +
                   std::to_string(static_cast<int>(i.Cause)) + " code " + std::to_string(i.Code) + " " + i.SystemText +
                   "\n";
        return out;
    }
    void Pump() override {
        // Counted before the hook, which can use this call to continue a job that it paused
        // earlier.
        ++Pumps;
        if (OnPump) OnPump();
    }
};

}  // namespace qvtest
