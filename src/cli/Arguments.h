#pragma once
// The program's arguments as UTF-8 texts. On Windows the C runtime hands them over in the ANSI code
// page, which cannot hold every name; they are taken from the wide-character command line instead.
#include <string>
#include <vector>

namespace qv {

class TArguments {
public:
    TArguments(int argc, char** argv);
    int Count() const { return static_cast<int>(FTexts.size()); }
    // argv-style: Count() texts, then a null pointer.
    const char* const* Values() const { return FValues.data(); }

private:
    std::vector<std::string> FTexts;
    std::vector<const char*> FValues;
    void Index();
};

}  // namespace qv
