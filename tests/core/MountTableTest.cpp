// Network mounts from the mount table.
#include "core/MountTable.h"

#include <gtest/gtest.h>

using namespace qv;

TEST(MountTable, NetworkFileSystemsOnly) {
    const char* table =
        "/dev/sda1 / ext4 rw,relatime 0 0\n"
        "proc /proc proc rw 0 0\n"
        "srv:/export /mnt/nfs nfs4 rw,vers=4.2 0 0\n"
        "//nas/share /mnt/My\\040Share cifs rw 0 0\n"
        "user@host:/home /home/u/remote fuse.sshfs rw 0 0\n"
        "portal /run/user/1000/doc fuse.portal rw 0 0\n"
        "srv:/old /mnt/old nfs rw 0 0\n"
        "srv:/export /mnt/nfs nfs4 rw 0 0\n"
        "broken line\n"
        "\n";
    // Mount points come in table order and once each, so the second /mnt/nfs line adds nothing.
    // The octal escape \040 becomes a space. fuse.sshfs counts as a network mount but fuse.portal
    // does not, and lines without enough fields are skipped.
    EXPECT_EQ(NetworkMountsIn(table),
              (std::vector<std::string>{"/mnt/nfs", "/mnt/My Share", "/home/u/remote", "/mnt/old"}));
    EXPECT_TRUE(NetworkMountsIn("").empty());
    EXPECT_TRUE(NetworkMountsIn("tmpfs /tmp tmpfs rw 0 0\n").empty());
}
