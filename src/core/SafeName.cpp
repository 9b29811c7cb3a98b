#include "core/SafeName.h"

namespace qv {

namespace {
bool IsDelim(char c) { return c == '/' || c == '\\'; }
}  // namespace

bool IsSafeRelativePath(std::string_view name) {
    if (name.empty()) return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = start;
        while (end < name.size() && !IsDelim(name[end])) {
            unsigned char c = static_cast<unsigned char>(name[end]);
            if (c < 0x20 || c == 0x7F || c == ':') return false;
            ++end;
        }
        std::string_view part = name.substr(start, end - start);
        bool last = end >= name.size();
        if (part.empty()) {
            // Only the component after a final delimiter may be empty ("dir/").
            if (!(last && start > 0)) return false;
        } else if (part == "." || part == "..") {
            return false;
        }
        if (last) break;
        start = end + 1;
    }
    return true;
}

std::string ToNativeRelative(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

}  // namespace qv
