/*
 * Set and Unset record a variable's state before they change it, and the destructor plays the
 * records back. The environment belongs to the whole process, so other code sees the changes
 * meanwhile.
 */
#pragma once
// Sets or clears environment variables for the length of a test and restores them afterwards.
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/TestSupport.h"

namespace qvtest {

class ScopedEnv {
public:
    ScopedEnv() = default;
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv() {
        // Newest first: after Set to "a" and then "b", undoing "b" restores "a", and the oldest
        // record then restores the value from before the test.
        for (auto it = FSaved.rbegin(); it != FSaved.rend(); ++it) {
            if (it->second)
                SetEnv(it->first, *it->second);
            else
                UnsetEnv(it->first);
        }
    }
    void Set(const std::string& name, const std::string& value) {
        Save(name);
        SetEnv(name, value);
    }
    void Unset(const std::string& name) {
        Save(name);
        UnsetEnv(name);
    }

private:
    void Save(const std::string& name) {
        const char* v = std::getenv(name.c_str());
        // An unset variable is kept as nullopt, so it is removed again and not left empty.
        FSaved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> FSaved;
};

}  // namespace qvtest
