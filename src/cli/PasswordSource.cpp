/*
 * Supplies passwords without a prompt and decides how the engine's requests for one are answered.
 * TPasswordPolicy::Answer calls Fetch on its source, which runs the Load of the file, command or
 * fixed source once and keeps the outcome. File and command sources lead to ReadFirstLine, which
 * pulls the data through a reader passed in by the platform code. Buffers that held the password
 * are wiped after use.
 */
#include "cli/PasswordSource.h"

#include <algorithm>

#include "cli/CliTexts.h"
#include "cli/PasswordSourcePlatform.h"
#include "core/SystemError.h"
#include "core/Translate.h"

namespace qv {

// A failure is kept like a success: later calls give the same `why` again without reading the file
// or running the command a second time.
bool TPasswordSource::Fetch(TSecretBytes& password, std::string& why) {
    if (!FTried) {
        FTried = true;
        FHave = Load(FPassword, FWhy) && !FPassword.Empty();
        if (!FHave) {
            FPassword.Clear();
            // Load can succeed with an empty password and leave no reason, so one is made here; a
            // reason given by Load is kept.
            if (FWhy.empty()) FWhy = FormatText(Translate(clitexts::kEmptyPassword), Name());
        }
    }
    if (!FHave) {
        why = FWhy;
        return false;
    }
    // Assigned and not moved, because FPassword must still serve the next call.
    password = FPassword;
    return true;
}

// The result points into `text`, which must outlive it. "secret\r\nmore" gives "secret"; a "\r" at
// the very end is dropped even when no "\n" follows.
std::string_view FirstLine(std::string_view text) {
    const size_t nl = text.find('\n');
    if (nl != std::string_view::npos) text = text.substr(0, nl);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    return text;
}

namespace {

// More than any password line; the rest of a longer output is read and dropped.
constexpr size_t kMaxRead = 64 * 1024;

}  // namespace

int ReadFirstLine(const TReadChunk& read, TSecretBytes& out) {
    std::string buffer;
    // Reserving the full limit at once keeps the string from growing into new memory, which would
    // leave unwiped pieces of the password in the old blocks.
    buffer.reserve(kMaxRead);
    char chunk[4096];
    int err = 0;
    bool lineDone = false;
    for (;;) {
        size_t n = 0;
        err = read(chunk, sizeof chunk, n);
        if (err != 0 || n == 0) break;
        if (!lineDone) {
            // Caps the buffer at kMaxRead: with 63000 bytes held, only 2536 of a 4096-byte chunk
            // are added.
            const size_t room = kMaxRead - buffer.size();
            buffer.append(chunk, std::min(room, n));
            lineDone = buffer.find('\n') != std::string::npos || buffer.size() == kMaxRead;
        }
    }
    WipeBytes(chunk, sizeof chunk);
    // On an error `out` is not touched. The assignment must come before the wipe below, since
    // FirstLine returns a view into `buffer`.
    if (err == 0) out.Assign(FirstLine(buffer));
    WipeBytes(buffer.data(), buffer.capacity());
    return err;
}

namespace {

class TFilePasswordSource final : public TPasswordSource {
public:
    explicit TFilePasswordSource(std::string path) : FPath(std::move(path)) {}
    std::string Name() const override { return "--password-file"; }

protected:
    bool Load(TSecretBytes& password, std::string& why) override {
        bool opened = false;
        const int err = ReadFileFirstLine(FPath, password, opened);
        if (err == 0) return true;
        // `opened` tells a file that could not be opened from one that failed while being read.
        why = FormatText(Translate(opened ? clitexts::kPasswordFileUnread : clitexts::kPasswordFileUnopened), FPath,
                         SystemErrorText(err));
        return false;
    }

private:
    std::string FPath;
};

class TCommandPasswordSource final : public TPasswordSource {
public:
    explicit TCommandPasswordSource(std::string command) : FCommand(std::move(command)) {}
    std::string Name() const override { return "--password-command"; }

protected:
    bool Load(TSecretBytes& password, std::string& why) override { return RunPasswordCommand(FCommand, password, why); }

private:
    std::string FCommand;
};

class TFixedPasswordSource final : public TPasswordSource {
public:
    TFixedPasswordSource(TSecretBytes password, std::string name)
        : FPassword(std::move(password)), FName(std::move(name)) {}
    std::string Name() const override { return FName; }

protected:
    // Hands the password over by move, so it can deliver only once. That is enough because Fetch
    // calls Load a single time.
    bool Load(TSecretBytes& password, std::string&) override {
        password = std::move(FPassword);
        return true;
    }

private:
    // Separate from the private field of the same name in the base class, which receives the
    // password from Load.
    TSecretBytes FPassword;
    std::string FName;
};

}  // namespace

std::unique_ptr<TPasswordSource> MakeFilePasswordSource(const std::string& path) {
    return std::make_unique<TFilePasswordSource>(path);
}

std::unique_ptr<TPasswordSource> MakeCommandPasswordSource(const std::string& command) {
    return std::make_unique<TCommandPasswordSource>(command);
}

std::unique_ptr<TPasswordSource> MakeFixedPasswordSource(TSecretBytes password, const std::string& name) {
    return std::make_unique<TFixedPasswordSource>(std::move(password), name);
}

TPasswordPolicy::TAnswer TPasswordPolicy::Answer(bool afterWrongPassword, TSecretBytes& password) {
    TAnswer a;
    // The source is not asked here, as it would only give the same password again. Result keeps
    // its default, prSkip.
    if (afterWrongPassword) {
        a.Failure = TFailure::pfWrongPassword;
        return a;
    }
    std::string why;
    if (FSource == nullptr || !FSource->Fetch(password, why)) {
        a.Failure = TFailure::pfNoPassword;
        // Only the first failure carries the reason; for later files Notice stays empty while
        // Failure is still set.
        if (!FNoticeShown && FSource != nullptr) a.Notice = why;
        FNoticeShown = true;
        return a;
    }
    a.Result = TPasswordResult::prOK;
    return a;
}

}  // namespace qv
