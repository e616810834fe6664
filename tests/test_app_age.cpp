// The window and age files: an age file is decrypted with its passphrase, asked in a dialog of
// its own, and .vlq files are upgraded to age files, each checked before it counts.
#include "tests/AppTest.h"

#include "app/CommandLine.h"
#include "jobs/FileJobs.h"
#include "tests/RC5Reference.h"
#include "tests/TestStreams.h"

#include <QLabel>

#include <filesystem>
#include <set>

namespace {

// Text, which no wrong password's decryption looks like.
std::vector<uint8_t> Text(size_t N, uint32_t Seed)
{
    std::string S;
    while (S.size() < N)
        S += "line " + std::to_string(Seed++) + " of a letter worth keeping\n";
    S.resize(N);
    return {S.begin(), S.end()};
}

// Any length, any script: nothing like the window's four characters.
const QString Passphrase = QString::fromUtf8("correct horse battery staple, größer als vier Zeichen – 鍵");

class AgeWindow : public AppTest {
protected:
    // An age file of Plain at Name for Phrase (a low work factor: the window opens any up to 22).
    void MakeAgeFile(const std::string& Name, const std::vector<uint8_t>& Plain, const QString& Phrase = Passphrase)
    {
        WriteFile(PathOf("plain.tmp"), Plain);
        TAgeEncryption How;
        How.WorkFactor = 10;
        TJobOptions Options;
        Options.Age = &How;
        EncryptFile(PathOf("plain.tmp"), PathOf(Name), Phrase.toStdString(), {}, Options);
        std::filesystem::remove(PathOf("plain.tmp"));
    }

    // What the age file at Name holds for Phrase; raises what the job raises.
    std::vector<uint8_t> Opened(const std::string& Name, const QString& Phrase)
    {
        DecryptFile(PathOf(Name), PathOf("opened.tmp"), Phrase.toStdString(), {}, {});
        auto Bytes = ReadFile(PathOf("opened.tmp"));
        std::filesystem::remove(PathOf("opened.tmp"));
        return Bytes;
    }

    // Selects Source for decryption into Target, as the desktop's "Open With" does.
    void SelectForDecryption(const std::string& Source, const std::string& Target)
    {
        Answer({Path(Target)});
        Form1->SelectFile(Path(Source));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !DialogsRun.empty(); }, 5000));
        ASSERT_EQ(DialogsRun, std::vector<QString>{"SaveDialog2"}) << "selected for decryption";
        DialogsRun.clear();
    }

    // Fills the passphrase dialog with Phrase and presses OK, after checking what it shows.
    TFiller EnterPassphrase(const QString& Phrase, const QString& Prompt)
    {
        return [this, Phrase, Prompt](QDialog& Dialog) {
            EXPECT_EQ(Dialog.objectName(), "PassphraseDialog");
            if (auto* Label = Find<QLabel>(&Dialog, "Prompt")) {
                EXPECT_EQ(Label->text(), Prompt);
            }
            auto* Entry = Find<QLineEdit>(&Dialog, "Passphrase");
            auto* Ok = Find<QAbstractButton>(&Dialog, "OkButton");
            if (!Entry || !Ok)
                return int(QDialog::Rejected);
            EXPECT_EQ(Entry->echoMode(), QLineEdit::Password) << "shown masked";
            EXPECT_FALSE(Ok->isEnabled()) << "no empty passphrase";
            Type(&Dialog, "Passphrase", Phrase);
            EXPECT_EQ(Entry->text(), Phrase) << "any length is taken";
            return Press(Dialog, "OkButton");
        };
    }

    // The names in the test's folder.
    std::set<std::string> Names() const
    {
        std::set<std::string> All;
        for (const auto& Entry : std::filesystem::directory_iterator(PathOf(".")))
            All.insert(Entry.path().filename().string());
        return All;
    }

    static TFiller Cancel()
    {
        return [](QDialog& Dialog) {
            Dialog.reject();
            return Dialog.result();
        };
    }
};

TEST_F(AgeWindow, AnAgeFileIsSelectedForDecryptionAndOpenedWithItsPassphraseNotThePassword)
{
    const auto Plain = Pattern(200000, 7);  // several chunks
    // By its name alone, and by its first bytes whatever its name.
    for (const char* Name : {"secret.age", "secret.bin"}) {
        SCOPED_TRACE(Name);
        MakeForms();
        Boxes.clear();
        DialogsRun.clear();
        MakeAgeFile(Name, Plain);
        SelectForDecryption(Name, "out");
        Fill({EnterPassphrase(Passphrase, QStringLiteral("Enter the passphrase of %1:").arg(Name))});
        Click("SpeedButton3");
        EXPECT_EQ(DialogsRun, std::vector<QString>{"PassphraseDialog"});
        EXPECT_TRUE(Questions.empty()) << "no question about the empty password";
        EXPECT_FALSE(Form4->isVisible()) << "the password dialog is not asked";
        EXPECT_EQ(BoxTexts(), std::vector<QString>{"Decryption Finished"});
        EXPECT_EQ(ReadFile(PathOf("out")), Plain) << "no padding: the bytes as they were";
        std::filesystem::remove(PathOf("out"));
    }
}

TEST_F(AgeWindow, AWrongPassphraseADamagedFileOrACancelWritesNothingAndKeepsTheTarget)
{
    const auto Plain = Pattern(70000, 3);
    MakeAgeFile("good.age", Plain);
    auto Damaged = ReadFile(PathOf("good.age"));
    Damaged[Damaged.size() - 100] ^= 0x01;  // in the last chunk
    WriteFile(PathOf("damaged.age"), Damaged);
    auto Other = ReadFile(PathOf("good.age"));
    Other[25] ^= 0x20;  // the stanza's type: "scrypt" becomes "Scrypt", which no one knows
    WriteFile(PathOf("other.age"), Other);
    auto BadHeader = ReadFile(PathOf("good.age"));
    const std::string_view Whole(reinterpret_cast<const char*>(BadHeader.data()), BadHeader.size());
    BadHeader[Whole.find("\n---") + 3] = 'x';  // the MAC line is no MAC line
    WriteFile(PathOf("header.age"), BadHeader);
    struct TRow {
        const char* Source;
        bool Asked;  // whether the passphrase is asked at all
        TFiller How;
        QString Says;  // the error box; empty: none
    };
    const TRow Rows[] = {
        {"good.age", true, EnterPassphrase("not it", "Enter the passphrase of good.age:"),
         "good.age: wrong passphrase."},
        {"damaged.age", true, EnterPassphrase(Passphrase, "Enter the passphrase of damaged.age:"),
         "damaged.age: the age file was altered or damaged: chunk 2 does not authenticate."},
        // Said before any passphrase is asked.
        {"header.age", false, nullptr, "header.age: the age header is damaged: "},
        {"other.age", false, nullptr,
         "other.age: this file is for a key of type Scrypt; Veltrane opens age files for passphrases and age keys."},
        {"good.age", true, Cancel(), ""},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Source);
        MakeForms();
        Boxes.clear();
        DialogsRun.clear();
        WriteFile(PathOf("out"), {1, 2, 3});
        SelectForDecryption(Row.Source, "out");
        if (Row.How)
            Fill({Row.How});
        const auto Before = Names();
        Click("SpeedButton3");
        EXPECT_EQ(DialogsRun.size(), Row.Asked ? 1u : 0u);
        if (Row.Says.isEmpty()) {
            EXPECT_TRUE(Boxes.empty()) << "a cancel says nothing";
        } else {
            ASSERT_EQ(Boxes.size(), 1u);
            EXPECT_EQ(Boxes[0].Kind, TMessageKind::Error);
            EXPECT_TRUE(Boxes[0].Text.startsWith(Row.Says)) << Boxes[0].Text.toStdString();
        }
        EXPECT_EQ(ReadFile(PathOf("out")), (std::vector<uint8_t>{1, 2, 3})) << "the target keeps its bytes";
        EXPECT_EQ(Names(), Before) << "nothing new, nothing left";
    }
}

TEST_F(AgeWindow, AnAgeFileForKeysIsRefusedWithWhatOpensIt)
{
    // An X25519 stanza: the file is for an age key, which the window does not take.
    const std::string Header = "age-encryption.org/v1\n-> X25519 " + std::string(43, 'A') + "\n" +
                               std::string(43, 'A') + "\n--- " + std::string(43, 'A') + "\n";
    WriteFile(PathOf("keys.age"), std::vector<uint8_t>(Header.begin(), Header.end()));
    SelectForDecryption("keys.age", "out");
    Click("SpeedButton3");
    EXPECT_TRUE(DialogsRun.empty()) << "no passphrase is asked";
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Kind, TMessageKind::Error);
    EXPECT_EQ(Boxes[0].Text, ErrorBoxText("keys.age is an age file for age keys; the window opens age files for "
                                          "passphrases. veltrane-cli decrypt -i IDENTITY-FILE opens it"));
    EXPECT_FALSE(std::filesystem::exists(PathOf("out")));
}

TEST_F(AgeWindow, ARunFromTheDesktopAsksThePasswordForVlqFilesAndThePassphraseForAgeFiles)
{
    MakeAgeFile("a.age", Pattern(5000, 1));
    MakeAgeFile("b.age", Pattern(0, 2));
    WriteFile(PathOf("c"), Pattern(100, 3));
    EncryptFile(PathOf("c"), PathOf("c.vlq"), "pw", {});
    std::filesystem::remove(PathOf("c"));

    // Age files alone: the passphrase, no password.
    Fill({EnterPassphrase(Passphrase, "Enter the passphrase of the 2 age files:")});
    Form1->RunFiles({Path("a.age"), Path("b.age")}, TRunDirection::Decrypt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Boxes.empty(); }, 10000));
    EXPECT_FALSE(Form4->isVisible());
    EXPECT_EQ(BoxTexts(), std::vector<QString>{"2 of 2 files written.\nWritten:\n  " + Path("a") + "\n  " + Path("b")});
    EXPECT_EQ(ReadFile(PathOf("a")), Pattern(5000, 1));
    EXPECT_EQ(ReadFile(PathOf("b")), Pattern(0, 2));

    // With a .vlq file, by name as a drop has it: the password first, then the passphrase.
    std::filesystem::remove(PathOf("a"));
    Boxes.clear();
    Fill({EnterPassphrase(Passphrase, "Enter the passphrase of a.age:")});
    Form1->RunFiles({Path("a.age"), Path("c.vlq")}, TRunDirection::ByName);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form4->isVisible(); }, 5000));
    SetPassword("pw");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Boxes.empty(); }, 10000));
    EXPECT_EQ(BoxTexts(), std::vector<QString>{"2 of 2 files written.\nWritten:\n  " + Path("a") + "\n  " + Path("c")});
    EXPECT_EQ(ReadFile(PathOf("a")), Pattern(5000, 1));
    EXPECT_EQ(ReadFile(PathOf("c")), WithZeros(Pattern(100, 3)));

    // The passphrase dialog closed: nothing is written.
    std::filesystem::remove(PathOf("a"));
    Boxes.clear();
    Fill({Cancel()});
    Form1->RunFiles({Path("a.age")}, TRunDirection::Decrypt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Boxes.empty(); }, 10000));
    EXPECT_EQ(BoxTexts(),
              std::vector<QString>{"No file was written: the passphrase dialog was closed without a passphrase."});
    EXPECT_FALSE(std::filesystem::exists(PathOf("a")));

    // A wrong passphrase: the summary names the file it was wrong for.
    Boxes.clear();
    Fill({EnterPassphrase("not it", "Enter the passphrase of a.age:")});
    Form1->RunFiles({Path("a.age")}, TRunDirection::Decrypt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Boxes.empty(); }, 10000));
    EXPECT_EQ(BoxTexts(), std::vector<QString>{ErrorBoxText("0 of 1 files written.\nNot written:\n  " + Path("a.age") +
                                                            ": wrong passphrase")});
    EXPECT_FALSE(std::filesystem::exists(PathOf("a")));
}

class UpgradeWindow : public AgeWindow {
protected:
    // Fills the upgrade dialog: the .vlq password, the new passphrase (typed twice, the second
    // time first wrong), and the check box; checks what it shows on the way.
    TFiller Upgrade(const QString& Password, const QString& New, bool Remove)
    {
        return [this, Password, New, Remove](QDialog& Dialog) {
            EXPECT_EQ(Dialog.objectName(), "UpgradeDialog");
            auto* Box = Find<QCheckBox>(&Dialog, "RemoveOriginals");
            auto* Go = Find<QAbstractButton>(&Dialog, "UpgradeButton");
            auto* Mismatch = Find<QLabel>(&Dialog, "Mismatch");
            auto* Confirm = Find<QLineEdit>(&Dialog, "ConfirmPassphrase");
            if (!Box || !Go || !Mismatch || !Confirm)
                return int(QDialog::Rejected);
            EXPECT_EQ(Box->text(), "&Remove each .vlq once its .age is verified");
            EXPECT_FALSE(Box->isChecked()) << "off unless ticked";
            for (const char* Entry : {"VlqPassword", "NewPassphrase", "ConfirmPassphrase"})
                if (auto* Edit = Find<QLineEdit>(&Dialog, Entry)) {
                    EXPECT_EQ(Edit->echoMode(), QLineEdit::Password) << Entry;
                }
            Type(&Dialog, "VlqPassword", Password);
            EXPECT_FALSE(Go->isEnabled()) << "not without a new passphrase";
            Type(&Dialog, "NewPassphrase", New);
            Type(&Dialog, "ConfirmPassphrase", New + "x");
            EXPECT_FALSE(Go->isEnabled()) << "not while the two differ";
            EXPECT_FALSE(Mismatch->isHidden());
            Confirm->clear();
            Type(&Dialog, "ConfirmPassphrase", New);
            EXPECT_TRUE(Go->isEnabled());
            EXPECT_TRUE(Mismatch->isHidden());
            if (Remove)
                QTest::mouseClick(Box, Qt::LeftButton);
            return Press(Dialog, "UpgradeButton");
        };
    }

    // x.vlq and y.vlq, for "pw", of X and Y; notes.txt, which is no .vlq file.
    void MakeVlqFiles()
    {
        for (const auto& [Name, Seed] : {std::pair{"x", 1u}, {"y", 2u}}) {
            WriteFile(PathOf(Name), Text(3000 + Seed, Seed));
            EncryptFile(PathOf(Name), PathOf(std::string(Name) + ".vlq"), "pw", {});
            std::filesystem::remove(PathOf(Name));
        }
        WriteFile(PathOf("notes.txt"), Pattern(10, 9));
    }

    void RunUpgrade(const QStringList& Names)
    {
        QStringList Files;
        for (const QString& Name : Names)
            Files << Path(Name.toStdString());
        const TCommandLine Line = ParseCommandLine(QStringList{"--upgrade"} + Files);
        ASSERT_EQ(Line.Action, TCommandLine::Run);
        Form1->hide();
        ShowSplashThenMainWindow(*Forms, 50, Line.Files, Line.Direction, Line.Upgrade);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Boxes.empty(); }, 30000));
    }
};

TEST_F(UpgradeWindow, EachVlqFileBecomesACheckedAgeFileBesideItAndIsRemovedOnlyWhenAsked)
{
    for (const bool Remove : {false, true}) {
        SCOPED_TRACE(Remove ? "removing" : "keeping");
        MakeForms();
        Boxes.clear();
        DialogsRun.clear();
        MakeVlqFiles();
        const QString New = "a new passphrase";
        Fill({Upgrade("pw", New, Remove)});
        RunUpgrade({"x.vlq", "notes.txt", "y.vlq"});
        EXPECT_EQ(DialogsRun, std::vector<QString>{"UpgradeDialog"});
        EXPECT_FALSE(Form4->isVisible()) << "the password is asked in the upgrade dialog";
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].Kind, TMessageKind::Error) << "notes.txt was not upgraded";
        EXPECT_EQ(Boxes[0].Text, ErrorBoxText("2 of 3 files upgraded.\n" +
                                     QString(Remove ? "Upgraded, each checked, and its .vlq removed:"
                                                    : "Upgraded, each checked:") +
                                     "\n  " + Path("x.age") + "\n  " + Path("y.age") + "\nNot upgraded:\n  " +
                                     Path("notes.txt") + " does not end in .vlq; not upgraded"));
        // What decrypt gives, padding and all, now under the new passphrase only.
        EXPECT_EQ(Opened("x.age", New), WithZeros(Text(3001, 1)));
        EXPECT_EQ(Opened("y.age", New), WithZeros(Text(3002, 2)));
        EXPECT_THROW(Opened("x.age", "pw"), Exception);
        EXPECT_EQ(std::filesystem::exists(PathOf("x.vlq")), !Remove);
        EXPECT_EQ(std::filesystem::exists(PathOf("y.vlq")), !Remove);
        for (const char* Name : {"x.vlq", "y.vlq", "x.age", "y.age", "notes.txt"})
            std::filesystem::remove(PathOf(Name));
    }
}

TEST_F(UpgradeWindow, AWrongPasswordAnExistingAgeFileOrACancelUpgradesNothingUnasked)
{
    MakeVlqFiles();
    WriteFile(PathOf("y.age"), {7, 7});

    // A wrong password is refused, not sealed; an existing age file is asked about first.
    Reply({{"Skip", false}});
    Fill({Upgrade("wrong", "new one", true)});
    RunUpgrade({"x.vlq", "y.vlq"});
    EXPECT_EQ(Questions, std::vector<QString>{Path("y.age") + " exists already. Replace it with the file made from y.vlq?"});
    EXPECT_EQ(BoxTexts(), std::vector<QString>{ErrorBoxText("0 of 2 files upgraded.\nNot upgraded:\n  the password looks wrong for " +
                                               Path("x.vlq") +
                                               "; not upgraded; veltrane-cli upgrade --force upgrades it anyway\nSkipped, as they exist already:\n  " +
                                               Path("y.age"))});
    EXPECT_FALSE(std::filesystem::exists(PathOf("x.age")));
    EXPECT_TRUE(std::filesystem::exists(PathOf("x.vlq"))) << "kept, though removal was asked";
    EXPECT_EQ(ReadFile(PathOf("y.age")), (std::vector<uint8_t>{7, 7}));

    // Cancelled: nothing is written and nothing said.
    MakeForms();
    Boxes.clear();
    DialogsRun.clear();
    Fill({Cancel()});
    const TCommandLine Line = ParseCommandLine({"--upgrade", Path("x.vlq")});
    ShowSplashThenMainWindow(*Forms, 50, Line.Files, Line.Direction, Line.Upgrade);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !DialogsRun.empty(); }, 5000));
    QTest::qWait(50);
    EXPECT_TRUE(Boxes.empty());
    EXPECT_FALSE(std::filesystem::exists(PathOf("x.age")));
}

}  // namespace
