// Every damaged or hostile file of scripts/make-hostile-inputs.py, and the engine-made cases
// (wrong password, one flipped ciphertext byte), restored by the worker of its kind: each ends with
// its code, writes nothing outside the target folder and leaves the existing file at the target
// name byte for byte as it was.
#include "FormatTestData.h"
#include "WorkerBackupWriter.h"
#include "WorkerTestUtil.h"
#include "core/ResultCodes.h"
#include "crypt/AesLib.h"
#include "transfer/DecryptThread.h"
#include "transfer/GUnZipThread.h"
#include "transfer/ZipRead.h"

using namespace qv;
using namespace qvtest;

namespace {

using TCase = THostileCase;

// Every path below `root` except those below `skip`, with its size.
std::set<std::string> Tree(const std::string& root, const std::string& skipFolder) {
    // The listing writes the system's delimiter.
    const std::string skip = std::filesystem::path(skipFolder).make_preferred().string();
    std::set<std::string> out;
    for (auto it = std::filesystem::recursive_directory_iterator(root);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        const std::string p = it->path().string();
        if (p.rfind(skip, 0) == 0) continue;
        std::error_code ec;
        out.insert(p + ":" + std::to_string(it->is_regular_file(ec) ? it->file_size(ec) : 0));
    }
    return out;
}

class HostileRestoreTest : public WorkerFixture {
protected:
    static constexpr const char* kPassword = "secret";
    const std::vector<uint8_t> FVictim = MakeData(777, 99);

    TResultCode RestoreFile(const TCase& c, const std::string& password) {
        TEncryption engine(password, 0, kWorkerBufSize);
        const std::string path = Tmp / ("in/" + c.File);
        std::unique_ptr<TCopyThread> w;
        if (c.File.ends_with(".enc"))
            w = std::make_unique<TDecryptThread>(path, To("victim"), &engine);
        else
            w = std::make_unique<TGUnZipThread>(path, To("victim"), &engine);
        w->Start();
        return w->WaitFor();
    }

    TResultCode RestoreMember(const TCase& c, const std::string& password) {
        try {
            TZipRead zip(Tmp / ("in/" + c.File), password, 0, 0);
            zip.ReadDirectory();
            if (c.Member == "-") return 0;
            for (size_t i = 0; i < zip.Directory().size(); ++i) {
                const auto& e = zip.Directory()[i];
                if (e.Header.FName == c.Member || e.Name == c.Member) {
                    zip.ExtractEntry(i, To("victim"));
                    return 0;
                }
            }
            ADD_FAILURE() << "member not listed: " << c.Member;
        } catch (const EZipError& e) {
            return e.ZipError();
        }
        return 0xFFFF;
    }

    void Check(const TCase& c, const std::string& password) {
        SCOPED_TRACE(c.File + " [" + c.Member + "] " + c.What);
        WriteAll(Out("victim"), FVictim);
        SetMTime(Out("victim"), 1234567890);
        const auto before = Tree(Tmp.Path(), OutPath());
        const TResultCode rc = c.File.ends_with(".zip") ? RestoreMember(c, password) : RestoreFile(c, password);
        EXPECT_EQ(rc, c.Code) << std::hex << "got 0x" << rc << " expected 0x" << c.Code;
        EXPECT_EQ(Tree(Tmp.Path(), OutPath()), before) << "something changed outside the target folder";
        EXPECT_EQ(Listing(), std::set<std::string>{"victim"});
        if (c.Code == 0) return;
        EXPECT_EQ(ReadAll(Out("victim")), FVictim);
        EXPECT_EQ(MTimeOf(Out("victim")), 1234567890);
    }
};

TEST_F(HostileRestoreTest, GeneratedFiles) {
    const auto cases = MakeHostileInputs(Tmp / "in");
    ASSERT_GT(cases.size(), 20u);
    for (const auto& c : cases) {
        if (c.Stage == "engine") continue;
        Check(c, kPassword);
    }
}

TEST_F(HostileRestoreTest, WrongPasswordAndFlippedCiphertext) {
    std::filesystem::create_directories(Tmp / "in");
    // Large enough that the encrypted bodies are read ahead on a second thread.
    WriteAll(Tmp / "in/plain", MakeData(1500000, 5, false));
    TEncryption writer(kPassword, 0, kWorkerBufSize);
    ASSERT_TRUE(WriteEncBackup(Tmp / "in/plain", Tmp / "in/good.enc", writer));
    TGzWriteOptions o;
    o.Engine = &writer;
    ASSERT_TRUE(WriteGzBackup(Tmp / "in/plain", Tmp / "in/good.gze", o));
    for (const char* ext : {".enc", ".gze"}) {
        auto bytes = ReadAll(Tmp / (std::string("in/good") + ext));
        WriteAll(Tmp / (std::string("in/flipped") + ext), FlipByte(bytes, bytes.size() / 2));
    }
    Check({"good.enc", "-", "body", "wrong password", 0x610B}, "wrong");
    Check({"flipped.enc", "-", "body", "one flipped ciphertext byte", 0x610B}, kPassword);
    Check({"good.gze", "-", "body", "wrong password", 0x310B}, "wrong");
    Check({"flipped.gze", "-", "body", "one flipped ciphertext byte", 0x310B}, kPassword);

    if (!HavePeer("7z")) return;
    // Half text, half noise: 7z deflates it (pure noise it would store), and the body is large enough
    // to be read ahead.
    auto secret = MakeData(900000, 6);
    const auto noise = MakeData(900000, 7, false);
    secret.insert(secret.end(), noise.begin(), noise.end());
    // 7z works in a folder of its own: the backups above hold random salts.
    MakeDirs(Tmp / "peer");
    WriteAll(Tmp / "peer/secret.txt", secret);
    ASSERT_EQ(PeerRun(Tmp / "peer", "7z a -tzip -psecret -mem=AES256 good.zip secret.txt"), 0);
    std::filesystem::copy_file(Tmp / "peer/good.zip", Tmp / "in/good.zip");
    auto zip = ReadAll(Tmp / "in/good.zip");
    {
        TZipRead reader(Tmp / "in/good.zip", "", 0, 0);
        reader.ReadDirectory();
        const auto& h = reader.Directory().at(0).Header;
        zip.at(h.Offset + 30 + 10 + 11 + 20 + h.CSize / 2) ^= 0x01;
    }
    WriteAll(Tmp / "in/flipped.zip", zip);
    Check({"good.zip", "secret.txt", "data", "AES member, wrong password", 0x410B}, "wrong");
    Check({"flipped.zip", "secret.txt", "data", "AES member, one flipped ciphertext byte", 0x410B}, kPassword);
    Check({"good.zip", "secret.txt", "ok", "AES member, right password", 0}, kPassword);
}

}  // namespace
