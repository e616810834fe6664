// The options dialog and its stored settings: Load and Save in their order, the rule of
// "EXTRA Encryption", and each way the store can fail. The store is the test's own.
#include "tests/AppTest.h"

#include "desktop/Registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include <functional>

namespace fs = std::filesystem;

namespace {

// The tests work the options dialog, Form2, by Load() and by clicks, then compare one-line
// summaries: Shown() for its widgets, Stored() for the values read back through TRegistryStore,
// StoreText() for the bytes of the file. Table tests call Restart() for each row, which renews the
// windows, the collected Boxes and the config folder. Whatever is meant to block the store is
// therefore put in place after Restart(), which would delete it. A row that should fail counts its
// error boxes; a row that should succeed wants none.
constexpr const char* OptionsKey = "HKEY_CURRENT_USER\\Software\\Veltrane\\Options";
// The same key in the section syntax of the store file. The newline at its end lets a test append
// value lines directly.
constexpr const char* Options = "[HKEY_CURRENT_USER\\Software\\Veltrane\\Options]\n";

}  // namespace

class OptionsDialog : public AppTest {
protected:
    // What the dialog shows, in words.
    std::string Shown() const
    {
        // Qt gives index -1 when no item is chosen, so "item -1" stays distinct from the first
        // item, "item 0".
        return "item " + std::to_string(ComboBox1()->currentIndex()) +
               (CheckBox1()->isChecked() ? ", compress" : ", -") +
               (CheckBox2()->isChecked() ? ", extra" : ", -");
    }
    // What the store holds, in words: each value's text, or its type when it is not REG_SZ.
    static std::string Stored()
    {
        // Read through a store object of its own, not through the dialog, so the result does not
        // depend on what the windows hold.
        const TRegistryStore Store;
        std::string Out;
        for (const char* Name : {"Encryption", "Compress", "All"}) {
            const auto V = Store.Value(OptionsKey, Name);
            // A type other than REG_SZ is printed as its number, so a REG_DWORD of 2 gives "(type
            // 4)" and cannot pass for the text "2".
            Out += std::string(Out.empty() ? "" : " ") + Name + "=" +
                   (!V ? "(none)" : V->Type == REG_SZ ? V->AsText() : "(type " + std::to_string(V->Type) + ")");
        }
        return Out;
    }
    std::string StoreText() const
    {
        // Callers that may find no file ask fs::exists first.
        const auto B = ReadFile(StorePath());
        return {B.begin(), B.end()};
    }
    // Load as the splash runs it: in the guard of an event handler.
    void Load() { Guarded([this] { Form2->Load(); }); }
    // Fresh windows over a store holding Body (nothing at all when it is empty).
    void Restart(const std::string& Body)
    {
        MakeForms();
        Boxes.clear();
        // Removes whatever an earlier row left at the store's or the lock's path, folders
        // included. A symlink is removed itself; its target is not touched.
        fs::remove_all(Dir / "config");
        if (!Body.empty())
            WriteStore(Body);
    }
    // QTest clicks the centre by default, which can miss: a QCheckBox reacts on its indicator and
    // label, not on the empty space to the right. Seven pixels from the left edge aims at the
    // indicator.
    void ClickBox(QCheckBox* Box) { QTest::mouseClick(Box, Qt::LeftButton, {}, QPoint(7, Box->height() / 2)); }
};

TEST_F(OptionsDialog, NothingIsChosenBeforeLoadingAndLoadingNothingGivesTheDefaults)
{
    // An untouched list has no item chosen, so the step from -1 to 0 further down proves that
    // Load() set the default.
    EXPECT_EQ(Shown(), "item -1, -, -");
    EXPECT_FALSE(fs::exists(StorePath()));
    Load();
    EXPECT_EQ(Shown(), "item 0, -, -");
    EXPECT_EQ(ComboBox1()->currentText(), "IDEA Encryption");
    EXPECT_TRUE(TRegistryStore().KeyExists("HKEY_CURRENT_USER\\Software\\Veltrane")) << "the view creates its key";
    EXPECT_FALSE(TRegistryStore().KeyExists(OptionsKey)) << "reading creates no section";
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(OptionsDialog, LoadReadsEachValueByTheIntegerAndBooleanRules)
{
    struct TRow {
        std::string Values;  // the Options section's lines
        const char* Shown;
        const char* Box;
    };
    // Integers may have a leading blank and may be hexadecimal after "$" or "0x". Booleans follow
    // the integer rule with non-zero as true: "-5" checks the box, while "no" is not a number and
    // falls back to unchecked.
    const TRow Rows[] = {
        {"", "item 0, -, -", nullptr},
        {"\"Encryption\"=\"2\"\n\"Compress\"=\"1\"\n\"All\"=\"0\"\n", "item 2, compress, -", nullptr},
        {"\"Encryption\"=\"7\"\n", "item -1, -, -", nullptr},  // no such item: none chosen
        {"\"Encryption\"=\"x\"\n", "item 0, -, -", nullptr},   // not a number: the default
        {"\"Encryption\"=\" 3\"\n", "item 3, -, -", nullptr},
        {"\"Encryption\"=\"$1\"\n", "item 1, -, -", nullptr},
        {"\"Encryption\"=\"0x2\"\n", "item 2, -, -", nullptr},
        {"\"Encryption\"=\"-1\"\n", "item -1, -, -", nullptr},
        {"\"Encryption\"=\"\"\n\"Compress\"=\"\"\n", "item 0, -, -", nullptr},
        {"\"Encryption\"=hex(2):31,00,00,00\n", "item 1, -, -", nullptr},  // REG_EXPAND_SZ is text too
        {"\"Encryption\"=hex(4):\n\"Compress\"=hex:\n", "item 0, -, -", nullptr},  // no data: as if missing
        {"\"Compress\"=\"-5\"\n", "item 0, compress, -", nullptr},
        {"\"Compress\"=\"no\"\n", "item 0, -, -", nullptr},
        // "EXTRA Encryption" checks "Compress/Decompress" too, whatever "Compress" holds.
        {"\"Compress\"=\"0\"\n\"All\"=\"1\"\n", "item 0, compress, extra", nullptr},
        // Data of another type stops the load where it is read. The box adds no full stop: "'"
        // sorts before ".".
        {"\"Encryption\"=dword:00000002\n\"Compress\"=\"1\"\n", "item -1, -, -", "Invalid data type for 'Encryption'"},
        {"\"Encryption\"=\"1\"\n\"All\"=hex:01\n", "item 1, -, -", "Invalid data type for 'All'"},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Values);
        // A row without values leaves no file at all, rather than a section with nothing in it.
        Restart(Row.Values.empty() ? "" : Options + Row.Values);
        Load();
        // Checked for failing rows too, since values read before the bad one stay. With a bad
        // "Encryption" the list is still at -1 and "Compress" is never applied; with a bad "All"
        // the list already shows item 1.
        EXPECT_EQ(Shown(), Row.Shown);
        if (Row.Box) {
            // Stops the test here if no box came, because the next lines index the first one.
            ASSERT_EQ(Boxes.size(), 1u);
            EXPECT_EQ(Boxes[0].Kind, TMessageKind::Error);
            EXPECT_EQ(Boxes[0].Text, Row.Box);
        } else {
            // The message is built only when the check fails, and then Boxes has a first element
            // for front() to return.
            EXPECT_TRUE(Boxes.empty()) << BoxTexts().front().toStdString();
        }
    }
}

TEST_F(OptionsDialog, SaveStoresTheThreeValuesAsTextAndHidesTheDialog)
{
    // Saving writes what the dialog shows, not the text it was loaded from. "Encryption" of "7"
    // chooses no item and comes back as -1, "x" comes back as 0, and "Compress" of "7" becomes 1.
    const std::pair<std::string, const char*> Rows[] = {
        {"", "Encryption=0 Compress=0 All=0"},
        {"\"Encryption\"=\"7\"\n", "Encryption=-1 Compress=0 All=0"},
        {"\"Encryption\"=\"x\"\n", "Encryption=0 Compress=0 All=0"},
        {"\"Encryption\"=\"3\"\n\"Compress\"=\"1\"\n\"All\"=\"1\"\n", "Encryption=3 Compress=1 All=1"},
        {"\"All\"=\"1\"\n", "Encryption=0 Compress=1 All=1"},
        {"\"Encryption\"=hex(2):32,00,00,00\n\"Compress\"=\"7\"\n", "Encryption=2 Compress=1 All=0"},
    };
    // The file left by the last row is searched after the loop, so that row and the text expected
    // there must change together.
    for (const auto& [Values, Expected] : Rows) {
        SCOPED_TRACE(Values);
        Restart(Values.empty() ? "" : Options + Values);
        Load();
        Click("SpeedButton5");
        ASSERT_TRUE(Form2->isVisible());
        Click(Form2, "Button1");
        EXPECT_EQ(Stored(), Expected);
        EXPECT_FALSE(Form2->isVisible());
        EXPECT_TRUE(Boxes.empty());
    }
    // In their order, under the section of the key.
    EXPECT_NE(StoreText().find(std::string(Options) + "\"Encryption\"=\"2\"\n\"Compress\"=\"1\"\n\"All\"=\"0\"\n"),
              std::string::npos)
        << StoreText();
}

TEST_F(OptionsDialog, WhatIsSavedByHandIsLoadedNextTime)
{
    struct TRow {
        int Item;
        bool Compress;
        bool Extra;
        const char* Shown;
    };
    const TRow Rows[] = {
        {3, true, false, "item 3, compress, -"},
        {1, false, true, "item 1, compress, extra"},  // checking "EXTRA Encryption" checks the other
        {2, false, false, "item 2, -, -"},
        {-1, false, false, "item -1, -, -"},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Shown);
        Restart("");
        Load();
        Click("SpeedButton5");
        // An index of -1 clears the choice, which has to survive the round trip as well.
        ComboBox1()->setCurrentIndex(Row.Item);
        // Each click toggles, and the boxes start unchecked because the store was just removed and
        // the defaults loaded.
        if (Row.Compress)
            ClickBox(CheckBox1());
        if (Row.Extra)
            ClickBox(CheckBox2());
        Click(Form2, "Button1");
        // Not Restart(), which would delete the settings just saved. New windows make sure that
        // the result comes from the store and not from widgets that kept their state.
        MakeForms();
        Load();
        EXPECT_EQ(Shown(), Row.Shown);
        EXPECT_TRUE(Boxes.empty());
    }
}

TEST_F(OptionsDialog, EveryChangeOfExtraEncryptionChecksCompress)
{
    struct TRow {
        bool Compress, Extra;  // before
        const char* Shown;     // after a click on "EXTRA Encryption"
    };
    const TRow Rows[] = {
        {false, false, "item 0, compress, extra"},
        {false, true, "item 0, compress, -"},  // unchecking by hand checks it too
        {true, true, "item 0, compress, -"},
        {true, false, "item 0, compress, extra"},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Shown);
        Restart("");
        Load();
        Click("SpeedButton5");
        // "EXTRA Encryption" has to be set first. Changing it checks the other box, so in the
        // reverse order the row with Compress false and Extra true would start with both checked.
        CheckBox2()->setChecked(Row.Extra);
        CheckBox1()->setChecked(Row.Compress);
        ClickBox(CheckBox2());
        EXPECT_EQ(Shown(), Row.Shown);
    }
    // "Compress/Decompress" alone leaves the other as it is.
    ClickBox(CheckBox1());
    // Continues from the last row, which ended with both boxes checked, so this click unchecks
    // "Compress/Decompress".
    EXPECT_EQ(Shown(), "item 0, -, extra");
    // The keyboard changes it as the mouse does.
    QTest::keyClick(CheckBox2(), Qt::Key_Space);
    // Space unchecked "EXTRA Encryption", and that change checked the other box again.
    EXPECT_EQ(Shown(), "item 0, compress, -");
}

TEST_F(OptionsDialog, AStoreThatCannotBeWrittenShowsTheErrorAndTheDialogStays)
{
    // Where and why, for the user to put right.
    const QString Why = " (cannot lock " + Path("config/veltrane/registry.reg.lock") + ": Is a directory)";
    // The step that fails depends on what the file already holds. Without the Options section its
    // creation fails; with the section present, the first write to fail is that of "Encryption".
    const std::pair<std::string, QString> Rows[] = {
        {"", "Failed to create key Options" + Why},
        {"[HKEY_CURRENT_USER\\Software\\Veltrane]\n", "Failed to create key Options" + Why},
        {std::string(Options) + "\"Encryption\"=\"1\"\n", "Failed to set data for 'Encryption'" + Why},
    };
    for (const auto& [Body, Box] : Rows) {
        SCOPED_TRACE(Body);
        Restart(Body);
        // Its lock cannot be taken, so nothing can be written (root ignores permission bits).
        fs::create_directories(Dir / "config" / "veltrane" / "registry.reg.lock");
        // "(none)" stands for a missing file, so one comparison at the end covers both a file left
        // unchanged and a file that must not appear.
        const std::string Before = fs::exists(StorePath()) ? StoreText() : "(none)";
        Load();
        EXPECT_TRUE(Boxes.empty()) << "opening the view reports nothing";
        Click("SpeedButton5");
        ComboBox1()->setCurrentIndex(2);
        Click(Form2, "Button1");
        // One box for the whole save: it stops at the first failure instead of reporting each
        // value.
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].Kind, TMessageKind::Error);
        EXPECT_EQ(Boxes[0].Text, Box);
        EXPECT_TRUE(Form2->isVisible());
        EXPECT_EQ(fs::exists(StorePath()) ? StoreText() : "(none)", Before);
    }
}

TEST_F(OptionsDialog, TheCloseBoxHidesItAndUnsavedChangesLastForTheRun)
{
    WriteStore(std::string(Options) + "\"Encryption\"=\"1\"\n");
    Load();
    Click("SpeedButton5");
    ComboBox1()->setCurrentIndex(3);
    ClickBox(CheckBox1());
    EXPECT_TRUE(Form2->close());
    EXPECT_FALSE(Form2->isVisible());
    // The two missing values also show that neither loading nor closing fills in defaults in the
    // store.
    EXPECT_EQ(Stored(), "Encryption=1 Compress=(none) All=(none)");
    // Opened from the menu this time. Showing the dialog does not load again, or the list would go
    // back to the stored item 1.
    Find<QAction>(Form1, "Options1")->trigger();
    EXPECT_TRUE(Form2->isVisible());
    EXPECT_EQ(Shown(), "item 3, compress, -");
}

TEST_F(OptionsDialog, TabGoesThroughTheSwitchesTheButtonAndTheList)
{
    Click("SpeedButton5");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form2));
    Form2->activateWindow();
    // Activation is asynchronous, and QApplication::focusWidget() is null until a window of the
    // program is active.
    ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == Form2; }));
    EXPECT_EQ(QApplication::focusWidget(), CheckBox1()) << "the first in the tab order";
    // The last step returns to the first box, which proves that no other widget takes part in the
    // tab order.
    QWidget* Expected[] = {CheckBox2(), Find(Form2, "Button1"), ComboBox1(), CheckBox1()};
    for (QWidget* Next : Expected) {
        // The key goes to the widget that has the focus now, so each step starts where the
        // previous one ended.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), Next) << Next->objectName().toStdString();
    }
}

TEST_F(OptionsDialog, AStoreThatCannotBeReadShowsTheDefaultsAndTheErrorAndIsNeverReplaced)
{
    // Make receives the store's path and puts something unreadable there. Box has no final full
    // stop because the text is used twice: alone with a stop after loading, and in brackets inside
    // the message of a failed save.
    struct TRow {
        const char* What;
        std::function<void(const std::string&)> Make;
        QString Box;
    };
    // The loop is a link whose target is its own name, resolved in its own folder.
    const TRow Rows[] = {
        {"a folder", [](const std::string& P) { fs::create_directory(P); },
         "Cannot read the settings in " + Path("config/veltrane/registry.reg") + ": Is a directory"},
        // Reading /proc/self/mem from its start fails with EIO.
        {"an I/O error", [](const std::string& P) { fs::create_symlink("/proc/self/mem", P); },
         "Cannot read the settings in " + Path("config/veltrane/registry.reg") + ": Input/output error"},
        {"a symlink loop", [](const std::string& P) { fs::create_symlink("registry.reg", P); },
         "Cannot open file " + Path("config/veltrane/registry.reg") + ": Too many levels of symbolic links"},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.What);
        Restart("");
        // create_directory and create_symlink do not make missing parents, and Restart("") has
        // removed the folder.
        fs::create_directories(Dir / "config" / "veltrane");
        Row.Make(StorePath());
        // symlink_status looks at the link itself; following the loop would fail.
        const auto Kind = fs::symlink_status(StorePath()).type();
        // Whatever the dialog held, a failed load leaves the defaults.
        ComboBox1()->setCurrentIndex(3);
        CheckBox2()->setChecked(true);
        Load();
        EXPECT_EQ(Shown(), "item 0, -, -");
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].Kind, TMessageKind::Error);
        EXPECT_EQ(Boxes[0].Text, Row.Box + ".");

        Boxes.clear();
        Click("SpeedButton5");
        ComboBox1()->setCurrentIndex(2);
        Click(Form2, "Button1");
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].Text, "Failed to create key Options (" + Row.Box + ")");
        EXPECT_TRUE(Form2->isVisible());
        // A save that replaced the obstacle would leave a regular file here.
        EXPECT_EQ(fs::symlink_status(StorePath()).type(), Kind) << "left as it was";
    }
}

TEST_F(OptionsDialog, AFileThatCannotBeParsedIsKeptAsideWhenSavingAndTheUserIsTold)
{
    const std::string Body = std::string(Options) + "\"Encryption\"=\"2\"\n\"All\"=\"1\"\nno registry line\n";
    WriteStore(Body);
    const std::string Before = StoreText();
    const std::string Why = "Cannot read the settings in " + StorePath() + ", line 6: not a key, a value or a comment";
    Load();
    // The good lines above the bad one are not used either: neither item 2 nor "All" shows.
    EXPECT_EQ(Shown(), "item 0, -, -");
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Kind, TMessageKind::Error);
    EXPECT_EQ(Boxes[0].Text, QString::fromStdString(Why + "."));
    EXPECT_EQ(StoreText(), Before) << "reading leaves it in place";

    Boxes.clear();
    Click("SpeedButton5");
    ComboBox1()->setCurrentIndex(1);
    Click(Form2, "Button1");
    EXPECT_FALSE(Form2->isVisible());
    // The new file holds only what the dialog showed, so the "All" of 1 from the old file is now
    // 0.
    EXPECT_EQ(Stored(), "Encryption=1 Compress=0 All=0");
    std::vector<fs::path> Aside;
    // The end of the name is not known in advance, so the folder is searched; rfind with position
    // 0 tests for the prefix.
    for (const auto& E : fs::directory_iterator(Dir / "config" / "veltrane"))
        if (E.path().filename().string().rfind("registry.reg.unreadable-", 0) == 0)
            Aside.push_back(E.path());
    ASSERT_EQ(Aside.size(), 1u);
    const auto Kept = ReadFile(Aside[0].string());
    EXPECT_EQ(std::string(Kept.begin(), Kept.end()), Before);
    // The save succeeded and hid the dialog, yet one box still tells where the old file went.
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Kind, TMessageKind::Error);
    EXPECT_EQ(Boxes[0].Text, QString::fromStdString(Why + "; it was kept as " + Aside[0].string() + "."));
}
