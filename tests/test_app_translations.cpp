// The window in the user's language: the catalogues built into the program, chosen from the
// locale's variables at start-up; English, exactly as ever, when none of them matches.
#include "tests/AppTest.h"

#include "app/Translations.h"
#include "platform/Translate.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFile>
#include <QLibraryInfo>
#include <QMenu>
#include <QPushButton>

#include <cstdio>
#include <optional>
#include <sys/wait.h>

namespace {

// Status stays -1 unless the command ran and exited by itself, so a failed start cannot pass for
// exit code 0.
struct TRun {
    std::string Said;  // standard output and error
    int Status = -1;
};

// Runs the program with the locale's variables of Environment ("NAME=VALUE ...") only.
TRun RunProgram(const std::string& Environment, const std::string& Arguments)
{
    // The four unset options come before Environment, so an assignment in it is the only value the
    // program can see. A shell splits the line, so values may hold neither spaces nor shell
    // characters without quoting. Standard error is merged into the output, and the empty input
    // keeps the program from waiting for a terminal.
    const std::string Line = "env -u LANGUAGE -u LC_ALL -u LC_MESSAGES -u LANG " + Environment + " " +
                             std::string(VELTRANE_PROGRAM) + " " + Arguments + " 2>&1 </dev/null";
    TRun Run;
    FILE* Out = ::popen(Line.c_str(), "r");
    if (!Out)
        return Run;
    char Buffer[4096];
    // Reading goes on to the end of the output before pclose waits for the child; a child blocked
    // on a full pipe would never exit.
    for (size_t N; (N = std::fread(Buffer, 1, sizeof Buffer, Out)) > 0;)
        Run.Said.append(Buffer, N);
    // pclose returns a wait status, not an exit code: on Linux, exit code 2 arrives as 512, and
    // WEXITSTATUS turns it back into 2.
    const int Status = ::pclose(Out);
    Run.Status = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    return Run;
}

// Without a newline, find returns npos and substr yields the whole text.
std::string FirstLine(const std::string& Text) { return Text.substr(0, Text.find('\n')); }

}  // namespace

TEST(Translations, TheProgramSpeaksTheFirstLanguageOfItsEnvironmentThatItHas)
{
    struct TRow {
        const char* Environment;
        const char* FirstLine;
    };
    // The rows fix the precedence: LANGUAGE before LC_ALL, before LC_MESSAGES, before LANG. With
    // LANG German, LC_MESSAGES Spanish and LC_ALL Japanese, the answer is Japanese. LANGUAGE
    // counts even under LANG=C, where GNU gettext itself would ignore it. French for Canada falls
    // back to plain French.
    const TRow Rows[] = {
        {"", "Usage: veltrane [FILE]"},
        {"LANG=C", "Usage: veltrane [FILE]"},
        {"LANG=en_GB.UTF-8", "Usage: veltrane [FILE]"},
        {"LANG=de_DE.UTF-8", "Aufruf: veltrane [DATEI]"},
        {"LANG=C LANGUAGE=de", "Aufruf: veltrane [DATEI]"},
        {"LANG=de_AT.UTF-8 LC_MESSAGES=es_ES.UTF-8", "Uso: veltrane [ARCHIVO]"},
        {"LANG=de_DE.UTF-8 LC_MESSAGES=es_ES.UTF-8 LC_ALL=ja_JP.UTF-8", "使い方: veltrane [FILE]"},
        {"LANG=fr_CA.UTF-8", "Utilisation : veltrane [FICHIER]"},
        {"LANG=pt_BR.UTF-8", "Uso: veltrane [ARQUIVO]"},
        // No catalogue for Portugal's Portuguese, nor for Italian: the next language listed, or
        // English, never Brazil's by a guess.
        {"LANG=pt_PT.UTF-8", "Usage: veltrane [FILE]"},
        {"LANG=it_IT.UTF-8 LANGUAGE=it:fr", "Utilisation : veltrane [FICHIER]"},
        // English listed first wins over a catalogue listed after it.
        {"LANG=de_DE.UTF-8 LANGUAGE=en:de", "Usage: veltrane [FILE]"},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Environment);
        const TRun Run = RunProgram(Row.Environment, "--help");
        EXPECT_EQ(Run.Status, 0);
        EXPECT_EQ(FirstLine(Run.Said), Row.FirstLine);
    }
    // English is the text of old, byte for byte.
    EXPECT_EQ(RunProgram("LANG=C", "--help").Said, HelpText().toStdString());
}

TEST(Translations, TheCommandLinesErrorsAreTranslatedToo)
{
    // LANGUAGE alone is enough here, as the other three variables are unset. The search covers
    // both lines with the newline between them, so they must follow each other directly; other
    // output around them is allowed.
    const TRun German = RunProgram("LANGUAGE=de", "--bogus");
    EXPECT_EQ(German.Status, 2);
    EXPECT_NE(German.Said.find("veltrane: unbekannte Option „--bogus“\nWeitere Informationen mit „veltrane --help“.\n"),
              std::string::npos)
        << German.Said;
    const TRun English = RunProgram("LANG=C", "--bogus");
    EXPECT_EQ(English.Status, 2);
    EXPECT_NE(English.Said.find("veltrane: unknown option '--bogus'\nTry 'veltrane --help' for more information.\n"),
              std::string::npos)
        << English.Said;
}

// Runs the application's windows under a chosen translation. The windows must be gone before the
// translation they were built with is dropped, and Speak keeps the same order between two
// languages.
class TranslatedWindows : public AppTest {
protected:
    void TearDown() override
    {
        // The base's teardown goes first, so it still runs with the translation in place.
        AppTest::TearDown();
        Translations.reset();
    }

    // Fresh windows in Language ("" for none: English).
    void Speak(const QString& Language)
    {
        // The order matters: old windows go, then the old translation, then the new one is
        // installed, and only then are windows made, so that they are built with the new captions.
        // Clearing Boxes last lets a test count the messages of this language alone.
        Forms.reset();
        Translations.reset();
        if (!Language.isEmpty()) {
            Translations.emplace(QLocale(Language));
            // Proves that the catalogue asked for was found, not English or a neighbour. ASSERT_EQ
            // needs a function returning void, and a failure leaves Speak only, not the test
            // calling it.
            ASSERT_EQ(Translations->Language(), Language);
        }
        MakeForms();
        Boxes.clear();
    }

    // Empty means English; a value means its language is in force for the windows made next.
    std::optional<TTranslations> Translations;
};

TEST_F(TranslatedWindows, MenusButtonsCaptionsAndMessagesSpeakTheLanguage)
{
    struct TRow {
        QString Language;
        QStringList Menus;        // File, Command, Help
        QString EnterPassword;    // the Command menu's first item
        QString Selection;        // the Encrypt and Decrypt buttons' tooltips with nothing chosen
        QString PasswordButton;   // the password dialog's Enter
        QString OptionsTitle;
        QString Message;          // Encrypt with no file chosen
    };
    // An empty Selection or Message means that the row does not check it. The ampersand marks a
    // menu's access key, and the three keys of a row differ: Spanish has A&yuda beside &Archivo,
    // which already takes the A.
    const TRow Rows[] = {
        {"",
         {"&File", "&Command", "&Help"},
         "&Enter Password...",
         "Encrypt: select the file to encrypt first | Decrypt: select the encrypted file to decrypt first",
         "Enter",
         "Options",
         "You must select file first !!"},
        {"de",
         {"&Datei", "&Befehl", "&Hilfe"},
         "&Passwort eingeben...",
         "Verschlüsseln: zuerst die zu verschlüsselnde Datei wählen | Entschlüsseln: zuerst die zu "
         "entschlüsselnde Datei wählen",
         "OK",
         "Optionen",
         "Bitte zuerst eine Datei wählen!"},
        {"ja",
         {"ファイル(&F)", "コマンド(&C)", "ヘルプ(&H)"},
         "パスワードを入力(&P)...",
         "暗号化: 先に暗号化するファイルを選択してください | 復号: 先に復号する暗号化ファイルを選択してください",
         "OK",
         "オプション",
         "先にファイルを選択してください!"},
        {"fr", {"&Fichier", "&Commande", "&Aide"}, "Saisir le &mot de passe...", {}, "OK", "Options", {}},
        {"es", {"&Archivo", "&Orden", "A&yuda"}, "&Introducir contraseña...", {}, "Aceptar", "Opciones", {}},
        {"pt_BR", {"&Arquivo", "&Comando", "A&juda"}, "Digitar &senha...", {}, "OK", "Opções", {}},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Language.toStdString());
        Speak(Row.Language);
        QStringList Menus;
        // A menu that is not found leaves the list shorter, so the comparison below fails instead
        // of a null pointer being used.
        for (const char* Name : {"File1", "Command1", "Help1"})
            if (const auto* Menu = Find<QMenu>(Form1, Name))
                Menus << Menu->title();
        EXPECT_EQ(Menus, Row.Menus);
        if (const auto* Item = Find<QAction>(Form1, "EnterPasswordS1")) {
            EXPECT_EQ(Item->text(), Row.EnterPassword);
        }
        if (!Row.Selection.isEmpty()) {
            EXPECT_EQ(Selection(), Row.Selection);
        }
        if (const auto* Button = Find<QPushButton>(Form4, "BitBtn1")) {
            EXPECT_EQ(Button->text(), Row.PasswordButton);
        }
        EXPECT_EQ(Form2->windowTitle(), Row.OptionsTitle);
        if (!Row.Message.isEmpty()) {
            // Nothing has been chosen in these fresh windows, so the command must answer with
            // exactly one message; a second box would also fail the comparison.
            Find<QAction>(Form1, "Encypt1")->trigger();
            EXPECT_EQ(BoxTexts(), std::vector<QString>{Row.Message});
        }
    }
}

TEST_F(TranslatedWindows, QtsOwnButtonsSpeakItToo)
{
    // These texts belong to Qt and are looked up in the Qt installation, so the test is skipped
    // where that file is absent.
    const QString Catalogue = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_de.qm";
    if (!QFile::exists(Catalogue))
        GTEST_SKIP() << Catalogue.toStdString() << " is not installed (Debian: qt6-translations-l10n)";
    Speak("de");
    QDialogButtonBox Box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(Box.button(QDialogButtonBox::Cancel)->text(), "Abbrechen");
    // The second half shows that dropping the translation takes Qt's German texts away too, for
    // widgets made afterwards.
    Speak("");
    QDialogButtonBox English(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(English.button(QDialogButtonBox::Cancel)->text(), "Cancel");
}

TEST_F(TranslatedWindows, FixedWindowsKeepTheirSizeInEnglishAndGrowToATranslation)
{
    const QSize Options(157, 142);
    const QSize Password(182, 126);
    // No Speak has run yet, so these are the windows as the fixture's set-up made them, in
    // English. Their sizes must match exactly, while a translation may only widen them.
    EXPECT_EQ(Form2->size(), Options);
    EXPECT_EQ(Form4->size(), Password);
    for (const QString Language : {"de", "fr", "es", "pt_BR", "ja"}) {
        SCOPED_TRACE(Language.toStdString());
        Speak(Language);
        for (QWidget* Window : {static_cast<QWidget*>(Form2), static_cast<QWidget*>(Form4)}) {
            EXPECT_GE(Window->width(), (Window == Form2 ? Options : Password).width());
            // Only direct children are taken, because a widget's x counts from its own parent; a
            // deeper one could not be compared with the window's width.
            for (const QWidget* Child : Window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                SCOPED_TRACE(Child->objectName().toStdString());
                EXPECT_LE(Child->x() + Child->width(), Window->width());
                if (qobject_cast<const QCheckBox*>(Child) || qobject_cast<const QComboBox*>(Child)) {
                    EXPECT_GE(Child->width(), Child->sizeHint().width());
                }
                if (const auto* Button = qobject_cast<const QPushButton*>(Child)) {
                    // The ampersand is not drawn, so "&OK" is measured as "OK". The text is copied
                    // first because remove changes the string it is called on. Strictly greater
                    // leaves at least a pixel beside the text.
                    EXPECT_GT(Button->width(),
                              Button->fontMetrics().horizontalAdvance(QString(Button->text()).remove('&')));
                }
            }
        }
    }
}

// The jobs' own messages (opening, creating, reading files) come from the shared catalogues, in
// the language the window chose, whatever the locale says.
TEST_F(TranslatedWindows, TheJobsMessagesSpeakTheWindowsLanguage)
{
    Env.Set("LANGUAGE", "");  // put back when the test ends; the catalogues' choice changes it
    const std::string Missing = PathOf("missing");
    const std::pair<QString, std::string> Rows[] = {
        {"de", "Datei " + Missing + " kann nicht geöffnet werden."},
        {"ja", "ファイル " + Missing + " を開けません."},
        {"", "Cannot open file " + Missing + "."},
    };
    for (const auto& [Language, Error] : Rows) {
        SCOPED_TRACE(Language.toStdString());
        Speak(Language);
        // The jobs' messages are chosen by this call, separately from the windows' translation in
        // Speak, so both are needed for each language.
        UseMessageCatalogues(Language.toStdString());
        SetPassword({});
        Answer({Path("missing"), Path("out.vlq")});
        Click("SpeedButton1");
        Click("SpeedButton2");
        // Speak emptied Boxes, so this counts the current round only, and it must hold before
        // Boxes[0] is read.
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].Text.toStdString(), Error);
    }
}
