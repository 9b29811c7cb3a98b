#pragma once
// Where the password of a run comes from when nobody is asked: a file, a command, the environment.
// And the rule that keeps such a password from being offered again and again for a file it does not
// open.
#include <memory>
#include <string>

#include "restore/Frontend.h"
#include "restore/SecretBytes.h"

namespace qv {

inline constexpr const char* kPasswordEnvVar = "QVRESTORE_PASSWORD";

class TPasswordSource {
public:
    virtual ~TPasswordSource() = default;
    // The password, fetched at the first call and kept (wiped with the object). False when there is
    // none; `why` then says why (shown once to the user). An empty password counts as none.
    bool Fetch(TSecretBytes& password, std::string& why);
    // Where it comes from, for messages ("--password-file", ...).
    virtual std::string Name() const = 0;

protected:
    virtual bool Load(TSecretBytes& password, std::string& why) = 0;

private:
    bool FTried = false;
    bool FHave = false;
    TSecretBytes FPassword;
    std::string FWhy;
};

// The first line of a file, without "\n" or "\r\n".
std::unique_ptr<TPasswordSource> MakeFilePasswordSource(const std::string& path);
// The first line that `/bin/sh -c command` (`%ComSpec% /d /s /c "command"` on Windows) writes to its
// standard output. The command's standard input and error stay those of this program; a non-zero exit
// status means no password.
std::unique_ptr<TPasswordSource> MakeCommandPasswordSource(const std::string& command);
// A password taken from the environment at start.
std::unique_ptr<TPasswordSource> MakeFixedPasswordSource(TSecretBytes password, const std::string& name);

// Takes QVRESTORE_PASSWORD out of the environment: its value is copied into `password`, wiped in
// place and the variable removed, so commands started later do not inherit it. False when unset.
bool TakePasswordFromEnvironment(TSecretBytes& password);

// The first line of `text` (up to "\n", a "\r" before it dropped).
std::string_view FirstLine(std::string_view text);

// Answers the engine's password prompts from a source nobody types into. Each file gets the
// password once: when the engine asks again because the password did not open the file, the file is
// skipped as a failure of its own cause, so a wrong password never loops.
class TPasswordPolicy {
public:
    // `source` may be null: no password at all.
    explicit TPasswordPolicy(TPasswordSource* source) : FSource(source) {}

    enum class TFailure { pfNone, pfNoPassword, pfWrongPassword };
    struct TAnswer {
        TPasswordResult Result = TPasswordResult::prSkip;
        TFailure Failure = TFailure::pfNone;
        std::string Notice;  // shown once: why the source gave no password
    };
    // `afterWrongPassword`: the engine asks again because the last password did not open the file.
    TAnswer Answer(bool afterWrongPassword, TSecretBytes& password);

private:
    TPasswordSource* FSource;
    bool FNoticeShown = false;
};

}  // namespace qv
