#pragma once
// The fixture of the item-record tests: a job in mode Files, zips made by Python's zipfile, the record of a source.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "RestoreTestUtil.h"

struct ItemRecords : ::testing::Test, qvtest::TJobFixture {
    ItemRecords() { Fe.Mode = qv::TRestoreMode::rmFiles; }

    // A zip made by Python's zipfile from (name, bytes) pairs; a name ending in "/" is a folder.
    void MakeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& members,
                 bool stored = false) {
        std::string py = "import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1],'w'," +
                         std::string(stored ? "zipfile.ZIP_STORED" : "zipfile.ZIP_DEFLATED") + ")\n";
        for (const auto& [name, data] : members) py += "z.writestr(" + PyStr(name) + "," + PyStr(data) + ".encode())\n";
        py += "z.close()\n";
        qvtest::TempDir work;
        qvtest::WriteText(work / "mkzip.py", py);
        ASSERT_TRUE(qvtest::PeerMake(work.Path(), "python3 mkzip.py out.zip", "out.zip", path));
    }
    static std::string PyStr(const std::string& s) {
        std::string out = "'";
        for (char c : s) out += c == '\'' ? std::string("\\'") : std::string(1, c);
        return out + "'";
    }
    const qv::TItemRecord* ItemOf(const std::string& source) const {
        for (const auto& i : Fe.Items)
            if (i.Source == source) return &i;
        return nullptr;
    }
};
