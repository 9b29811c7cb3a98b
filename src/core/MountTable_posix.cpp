#include "core/MountTable.h"

#include <fstream>
#include <sstream>

namespace qv {

std::vector<std::string> NetworkMounts() {
    // The kernel writes this table from memory: reading it never waits for a server.
    std::ifstream in("/proc/self/mounts");
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return NetworkMountsIn(text.str());
}

}  // namespace qv
