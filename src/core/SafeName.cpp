/*
 * Decides from the text alone whether a relative path stays below the folder it is joined to, by
 * going through its components. For archive names ToNativeRelative comes before
 * IsSafeRelativePath, which refuses the "." components that the former drops. IsNativeRelativePath
 * applies the looser rules for native paths, with the platform's own delimiters.
 */
#include "core/SafeName.h"

#include "core/PathText.h"

namespace qv {

namespace {
bool IsDelim(char c) { return c == '/' || c == '\\'; }

// Calls `part(component, last)` for every component between delimiters; stops at the first false.
template <typename Part>
bool EachComponent(std::string_view path, std::string_view delims, Part part) {
    size_t start = 0;
    for (;;) {
        const size_t end = path.find_first_of(delims, start);
        const bool last = end == std::string_view::npos;
        // The component is a view into path, not a copy; IsNativeRelativePath relies on this when
        // it compares addresses.
        if (!part(path.substr(start, last ? std::string_view::npos : end - start), last)) return false;
        if (last) return true;
        start = end + 1;
    }
}
}  // namespace

bool IsSafeRelativePath(std::string_view name) {
    if (name.empty()) return false;
    size_t start = 0;
    // The "<=" gives a final delimiter its empty last component: for "dir/" start becomes 4, equal
    // to the size, and one more pass accepts the empty part.
    while (start <= name.size()) {
        size_t end = start;
        while (end < name.size() && !IsDelim(name[end])) {
            // Unsigned, because where char is signed the bytes of UTF-8 letters (0x80 and up)
            // would be negative and be refused as control characters.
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

// Dropping "." can change how a path begins: with "/" as delimiter ".//x" becomes "/x". So the
// result, not the input, is what has to be checked.
std::string ToNativeRelative(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = start;
        while (end < name.size() && !IsDelim(name[end])) ++end;
        const std::string_view part = name.substr(start, end - start);
        const bool last = end >= name.size();
        if (part != ".") {
            out += part;
            if (!last) out += PathDelim;
        }
        if (last) break;
        start = end + 1;
    }
    return out;
}

bool IsNativeRelativePath(std::string_view path) {
    // A system call that takes a C string would end the path at a NUL and act on a shorter one.
    if (path.empty() || path.find('\0') != std::string_view::npos) return false;
    // Where "\" delimits (Windows), a ":" names a drive or a stream.
    if (PathDelim == '\\' && path.find(':') != std::string_view::npos) return false;
    return EachComponent(path, kNativeDelims, [&](std::string_view part, bool last) {
        if (part.empty()) return last && part.data() != path.data();  // only after a final delimiter
        return part != "." && part != "..";
    });
}

}  // namespace qv
