/*
 * Picks the mount points of network file systems out of a mount table given as text. Each line is
 * split at white space into device, mount point and type, and lines with fewer fields or another
 * type are passed over. Escapes in the mount point are decoded only after that split, so a path
 * holding a space stays one field.
 */
#include "core/MountTable.h"

#include <algorithm>
#include <array>
#include <sstream>

namespace qv {

namespace {

// File-system types that reach another machine. FUSE file systems name their driver after "fuse.".
bool IsNetworkType(std::string_view type) {
    static constexpr std::array<std::string_view, 14> kTypes = {
        "nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "coda", "9p", "ceph", "glusterfs", "davfs", "lustre",
        "sshfs"};
    if (std::find(kTypes.begin(), kTypes.end(), type) != kTypes.end()) return true;
    // Whole names are compared, so a bare "fuse" or an unlisted driver does not count as network.
    static constexpr std::array<std::string_view, 6> kFuse = {"fuse.sshfs", "fuse.rclone", "fuse.davfs2",
                                                              "fuse.glusterfs", "fuse.smbnetfs", "fuse.curlftpfs"};
    return std::find(kFuse.begin(), kFuse.end(), type) != kFuse.end();
}

// "\040" and friends back to their characters.
std::string Unescape(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        // In "my\040disk" the digits 0, 4, 0 give 4 << 3 = 32, a space. A backslash without three
        // octal digits after it is kept as it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string_view oct = field.substr(i + 1, 3);
            if (std::all_of(oct.begin(), oct.end(), [](char c) { return c >= '0' && c <= '7'; })) {
                out += static_cast<char>(((oct[0] - '0') << 6) | ((oct[1] - '0') << 3) | (oct[2] - '0'));
                // Decoded characters are not scanned again: "\134040" gives the text "\040", not a
                // space.
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

}  // namespace

std::vector<std::string> NetworkMountsIn(std::string_view table) {
    std::vector<std::string> mounts;
    std::istringstream lines{std::string(table)};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string device, point, type;
        if (!(fields >> device >> point >> type)) continue;
        if (!IsNetworkType(type)) continue;
        std::string path = Unescape(point);
        // A path mounted over twice is listed once, at its first place.
        if (std::find(mounts.begin(), mounts.end(), path) == mounts.end()) mounts.push_back(std::move(path));
    }
    return mounts;
}

}  // namespace qv
