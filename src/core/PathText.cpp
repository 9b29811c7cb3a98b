/*
 * Takes paths apart and joins them as plain text, without asking the file system whether they
 * exist. Arguments come in as views and results go out as new strings, with no state kept between
 * calls. The extension functions share one search, ExtDot, and so agree on where an extension
 * starts.
 */
#include "core/PathText.h"

namespace qv {

std::string MakeLongPath(std::string_view path) {
    // A path that already has the prefix is returned as it is, so a second call adds nothing. For
    // a share the two backslashes give way to the UNC prefix: "\\srv\share" becomes
    // "\\?\UNC\srv\share".
    if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
        if (path.size() >= 4 && path[2] == '?' && path[3] == '\\') return std::string(path);
        return "\\\\?\\UNC\\" + std::string(path.substr(2));
    }
    // A path such as "a\b" is relative, and Windows does not resolve relative paths behind the
    // prefix.
    if (!path.empty() && (path.size() < 2 || path[1] != ':')) return std::string(path);
    return "\\\\?\\" + std::string(path);
}

std::string AddPathDelim(std::string_view path, char delim) {
    std::string out(path);
    if (!out.empty() && out.back() != delim) out += delim;
    return out;
}

namespace {
// Position of the dot that starts the extension, npos if none.
size_t ExtDot(std::string_view name, char delim) {
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return dot;
    // A dot before the last delimiter belongs to a folder: in "a.b/c" the dot is at 1 and the
    // delimiter at 3, so there is no extension.
    size_t slash = name.rfind(delim);
    if (slash != std::string_view::npos && slash > dot) return std::string_view::npos;
    return dot;
}
}  // namespace

std::string GetExt(std::string_view name, char delim) {
    size_t dot = ExtDot(name, delim);
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
}

std::string RemoveExt(std::string_view name, char delim) {
    size_t dot = ExtDot(name, delim);
    return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

std::string ChangeExt(std::string_view name, std::string_view ext, char delim) {
    std::string out = RemoveExt(name, delim);
    if (!ext.empty() && ext[0] == '.') ext.remove_prefix(1);
    if (!ext.empty()) {
        out += '.';
        out += ext;
    }
    return out;
}

std::string MakeFileName(std::string_view dir, std::string_view name, std::string_view defaultExt, char delim) {
    if (!defaultExt.empty() && defaultExt[0] == '.') defaultExt.remove_prefix(1);
    std::string file(name);
    // The dot is searched in the whole of name, folders included, so "a.d/b" gets no default
    // extension.
    if (file.find('.') == std::string::npos && !defaultExt.empty()) {
        file += '.';
        file += defaultExt;
    }
    if (IsAbsolutePath(file, delim) || dir.empty()) return file;
    return AddPathDelim(dir, delim) + file;
}

bool IsAbsolutePath(std::string_view path, char delim) {
    if (path.empty()) return false;
    if (path[0] == delim) return true;
    return delim == '\\' && path.find(':') != std::string_view::npos;
}

// path must not view the text of folder or name: folder is overwritten before name is cut from
// path.
void SplitPath(std::string_view path, std::string& folder, std::string& name, char delim) {
    const size_t p = path.rfind(delim);
    if (p == std::string_view::npos) {
        folder.clear();
        name.assign(path);
    } else {
        folder.assign(path.substr(0, p));
        name.assign(path.substr(p + 1));
    }
}

std::string ReplaceChar(std::string_view text, char from, char to) {
    std::string out(text);
    for (char& c : out)
        if (c == from) c = to;
    return out;
}

std::string SlashToBackslash(std::string_view text) { return ReplaceChar(text, '/', '\\'); }

}  // namespace qv
