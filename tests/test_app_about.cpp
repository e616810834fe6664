// The about box's link and TkorUrl: the ".htm" association's open command run with the address,
// never through a shell. The association is the test's own, pointing at a script that records
// its arguments; no real browser can be found or started. The page the link opens is the README
// rendered by the build, found from the program's folder.
#include "tests/AppTest.h"

#include "app/Unit5.h"
#include "app/korUrl.h"
#include "tests/Recorded.h"

#include <QAccessible>
#include <QFile>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QUrl>

#include <fstream>

namespace fs = std::filesystem;

namespace {

// A value as the ".reg" file writes it: quoted, with quotes and backslashes escaped.
std::string RegText(const std::string& S)
{
    std::string Out = "\"";
    for (char C : S) {
        if (C == '"' || C == '\\')
            Out.push_back('\\');
        Out.push_back(C);
    }
    return Out + "\"";
}

std::string ReplaceAll(std::string S, const std::string& From, const std::string& To)
{
    for (size_t P = S.find(From); P != std::string::npos; P = S.find(From, P + To.size()))
        S.replace(P, From.size(), To);
    return S;
}

// The address the about box's link opens from this build.
std::string MakersPage() { return MakerPageUrl(QCoreApplication::applicationDirPath()).toStdString(); }

}  // namespace

class BrowserLaunch : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // Nothing of the desktop's: no default browser, no xdg-open.
        fs::create_directories(Dir / "empty");
        for (const char* Name : {"XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS", "PATH"})
            Env.Set(Name, PathOf("empty"));
        // Shell built-ins only: PATH leads nowhere.
        WriteScript(PathOf("record.sh"), RecordArguments(PathOf("args.txt")));
    }

    // Stores the ".htm" association with Command as its open command; "$S" stands for the script.
    void Associate(const std::string& Command)
    {
        WriteStore("[HKEY_CLASSES_ROOT\\.htm]\n@=\"TestPage\"\n\n[HKEY_CLASSES_ROOT\\TestPage\\shell\\open\\command]\n@=" +
                   RegText(ReplaceAll(Command, "$S", PathOf("record.sh"))) + "\n");
    }

    // The arguments the script was started with, one a line, once it has written them.
    std::string Arguments() { return Recorded(PathOf("args.txt")); }
};

TEST_F(BrowserLaunch, TheOpenCommandGetsABlankAndTheAddressInPlaceOfItsPlaceholder)
{
    const std::string Page = "file:///usr/share/doc/veltrane/README.html";
    struct TRow {
        const char* Command;
        std::string Url;
        std::string Arguments;
    };
    const TRow Rows[] = {
        // Cut before the quoted placeholder, then a blank and the address: "prog"  url.
        {R"("$S" "%1")", Page, Page + "\n"},
        // The same two blanks, seen inside an argument left open by the cut.
        {R"("$S" "--label= "%1")", Page, "--label=  " + Page + "\n"},
        // A bare placeholder: it and everything after it go.
        {R"("$S" -url %1 --tail)", Page, "-url\n" + Page + "\n"},
        {R"($S %1)", Page, Page + "\n"},
        // The quoted placeholder is looked for first, wherever a bare one lies.
        {R"("$S" %1x "%1")", Page, "%1x\n" + Page + "\n"},
        // No placeholder: the whole command, a blank, the address.
        {R"("$S" --new-window)", Page, "--new-window\n" + Page + "\n"},
        // What a shell would act on reaches the program as plain text.
        {R"("$S" "%1")", Page + "?a=1;b|c&d$(id)`id`$HOME>out", Page + "?a=1;b|c&d$(id)`id`$HOME>out\n"},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Command);
        Associate(Row.Command);
        TkorUrl Link(nullptr);
        Link.Url = Row.Url;
        EXPECT_NO_THROW(Link.LaunchUrl());
        EXPECT_EQ(Arguments(), Row.Arguments);
    }
    EXPECT_FALSE(fs::exists(PathOf("out")));
}

TEST_F(BrowserLaunch, AnAssociationWithoutAnOpenCommandDoesNothing)
{
    const std::string Rows[] = {
        "[HKEY_CLASSES_ROOT\\.htm]\n@=\"TestPage\"\n",                      // no class
        "[HKEY_CLASSES_ROOT\\.htm]\n@=\"TestPage\"\n\n[HKEY_CLASSES_ROOT\\TestPage\\shell\\edit\\command]\n@=\"x\"\n",
        "[HKEY_CLASSES_ROOT\\.htm]\n\"Other\"=\"TestPage\"\n",               // no default value
    };
    for (const std::string& Body : Rows) {
        SCOPED_TRACE(Body);
        fs::remove_all(Dir / "config");
        if (!Body.empty())
            WriteStore(Body);
        Find<QAction>(Form1, "About1")->trigger();
        Click(Form5, "SpeedButton1");
        EXPECT_TRUE(Boxes.empty());
        EXPECT_TRUE(Form5->isVisible());
    }
}

TEST_F(BrowserLaunch, TheAboutBoxLinkOpensTheMakersPage)
{
    Associate(R"("$S" "%1")");
    Find<QAction>(Form1, "About1")->trigger();
    Click(Form5, "SpeedButton1");
    EXPECT_EQ(Arguments(), MakersPage() + "\n");
    EXPECT_TRUE(Boxes.empty());
    EXPECT_TRUE(Form5->isVisible());
}

// The link is reached by Tab and opened by Enter or Space, and a screen reader is told it is a link
// and where it goes.
TEST_F(BrowserLaunch, TheAboutBoxLinkIsReachedAndOpenedByTheKeyboard)
{
    Associate(R"("$S" "%1")");
    Find<QAction>(Form1, "About1")->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form5));
    Form5->activateWindow();
    auto* Link = Find<TSpeedButton>(Form5, "SpeedButton1");
    ASSERT_NE(Link, nullptr);
    Link->clearFocus();
    QTest::keyClick(Form5, Qt::Key_Tab);
    EXPECT_TRUE(Link->hasFocus());
    for (const Qt::Key Key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        SCOPED_TRACE(Key);
        fs::remove(PathOf("args.txt"));
        QTest::keyClick(Link, Key);
        EXPECT_EQ(Arguments(), MakersPage() + "\n");
    }
    EXPECT_TRUE(Boxes.empty());
    QAccessibleInterface* Said = QAccessible::queryAccessibleInterface(Link);
    ASSERT_NE(Said, nullptr);
    EXPECT_EQ(Said->role(), QAccessible::Link);
    EXPECT_EQ(Said->text(QAccessible::Name), "Open the maker's page (" + QString::fromStdString(MakersPage()) + ")");
    EXPECT_TRUE(Said->state().focusable);
    EXPECT_EQ(Said->actionInterface() ? Said->actionInterface()->actionNames() : QStringList(),
              QStringList{QAccessibleActionInterface::pressAction()});
    // The main window's picture buttons stay as they are: their commands are in the menus.
    EXPECT_EQ(Find<TSpeedButton>(Form1, "SpeedButton2")->focusPolicy(), Qt::NoFocus);
}

// Without an association the page opens as the desktop opens it: xdg-open, with the address as
// its one argument.
TEST_F(BrowserLaunch, WithoutAnAssociationXdgOpenGetsTheAddress)
{
    fs::create_directories(Dir / "bin");
    WriteScript(PathOf("bin/xdg-open"), RecordArguments(PathOf("args.txt")));
    Env.Set("PATH", PathOf("bin"));
    Find<QAction>(Form1, "About1")->trigger();
    Click(Form5, "SpeedButton1");
    EXPECT_EQ(Arguments(), MakersPage() + "\n");
    auto* Link = Find<TkorUrl>(Form5, "korUrl1");
    ASSERT_TRUE(QTest::qWaitFor([Link] { return Link->findChildren<QSocketNotifier*>().isEmpty(); }, 5000))
        << "the end of xdg-open never seen";
    EXPECT_TRUE(Boxes.empty());
    EXPECT_TRUE(Form5->isVisible());
}

TEST_F(BrowserLaunch, WhenNothingCanOpenThePageTheAboutBoxSaysSo)
{
    const std::pair<const char*, QString> Rows[] = {
        {nullptr, "No program to open web pages was found (xdg-open is not installed)"},
        {"exit 3\n", "No program to open web pages was found (xdg-open found none)"},
        {"exit 4\n", "The web page could not be opened (xdg-open: exit status 4)"},
        {"kill -9 $$\n", "The web page could not be opened (xdg-open: killed by signal 9)"},
    };
    fs::create_directories(Dir / "bin");
    Env.Set("PATH", PathOf("bin"));
    Find<QAction>(Form1, "About1")->trigger();
    for (const auto& [Script, Text] : Rows) {
        SCOPED_TRACE(Text.toStdString());
        fs::remove(PathOf("bin/xdg-open"));
        if (Script)
            WriteScript(PathOf("bin/xdg-open"), Script);
        Boxes.clear();
        Click(Form5, "SpeedButton1");
        ASSERT_TRUE(QTest::qWaitFor([this] { return !Boxes.empty(); }, 5000));
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].Kind, TMessageKind::Error);
        EXPECT_EQ(Boxes[0].Text, Text);
        EXPECT_TRUE(Form5->isVisible());
    }
}

TEST_F(BrowserLaunch, ABrowserThatCannotBeStartedIsAnErrorAndTheAboutBoxStays)
{
    Associate("\"" + PathOf("no-such-browser") + "\" \"%1\"");
    TkorUrl Link(nullptr);
    Link.Url = "file:///usr/share/doc/veltrane/README.html";
    try {
        Link.LaunchUrl();
        ADD_FAILURE() << "nothing raised";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "Couldn't launch default browser");
    }

    Find<QAction>(Form1, "About1")->trigger();
    Click(Form5, "SpeedButton1");
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Kind, TMessageKind::Error);
    EXPECT_EQ(Boxes[0].Caption, "Veltrane ver 1.0");
    EXPECT_EQ(Boxes[0].Text, "Couldn't launch default browser.");
    EXPECT_TRUE(Form5->isVisible());
}

// The build's page is the README as HTML, and every picture it shows lies beside it.
TEST(MakersPage, IsTheReadmeWithItsPictures)
{
    const QUrl Url(QString::fromStdString(MakersPage()));
    ASSERT_TRUE(Url.isLocalFile()) << Url.toString().toStdString();
    EXPECT_TRUE(Url.path().endsWith("/share/doc/veltrane/README.html")) << Url.path().toStdString();
    QFile Page(Url.toLocalFile());
    ASSERT_TRUE(Page.open(QIODevice::ReadOnly));
    const QString Html = QString::fromUtf8(Page.readAll());
    EXPECT_TRUE(Html.startsWith("<!DOCTYPE html>"));
    EXPECT_TRUE(Html.contains("<title>Veltrane</title>"));
    EXPECT_TRUE(Html.contains("<h1 id=\"veltrane\">Veltrane</h1>"));
    // The README's links within itself have their targets; links to the sources' other documents,
    // which are not installed, are gone.
    EXPECT_TRUE(Html.contains("<a href=\"#security\">"));
    EXPECT_TRUE(Html.contains("<h2 id=\"security\">"));
    EXPECT_FALSE(Html.contains(".md\"")) << "a link to a document that is not installed";
    // Its tables are tables, not lines of bars.
    EXPECT_TRUE(Html.contains("<table>"));
    EXPECT_FALSE(Html.contains("|---|"));
    int Pictures = 0;
    const QRegularExpression Source(R"re(<img [^>]*src="([^"]+)")re");
    for (auto Match = Source.globalMatch(Html); Match.hasNext(); ++Pictures) {
        const QString Picture = Match.next().captured(1);
        EXPECT_TRUE(QFileInfo(QFileInfo(Page).dir(), Picture).isFile()) << Picture.toStdString();
    }
    EXPECT_GE(Pictures, 1);
}

class MakersPageFolder : public TempDirTest {};

// Installed, the page lies in share/doc/veltrane beside the program's bin folder.
TEST_F(MakersPageFolder, IsLookedForBesideTheProgramsFolder)
{
    const auto Page = [this](const std::string& Prefix) {
        fs::create_directories(Dir / Prefix / "bin");
        fs::create_directories(Dir / Prefix / "share/doc/veltrane");
        std::ofstream(Dir / Prefix / "share/doc/veltrane/README.html") << "<!DOCTYPE html>\n";
    };
    const auto Url = [this](const std::string& Prefix) {
        return MakerPageUrl(QString::fromStdString((Dir / Prefix / "bin").string())).toStdString();
    };
    Page("usr");
    EXPECT_EQ(Url("usr"), "file://" + (Dir / "usr/share/doc/veltrane/README.html").string());
    // A file address: what a URL would read otherwise is escaped.
    Page("my prefix#1");
    EXPECT_EQ(Url("my prefix#1"), "file://" + Dir.string() + "/my%20prefix%231/share/doc/veltrane/README.html");
    // Not there, or a folder by its name: an error naming where it should be.
    fs::create_directories(Dir / "empty/bin");
    fs::create_directories(Dir / "folder/bin");
    fs::create_directories(Dir / "folder/share/doc/veltrane/README.html");
    for (const char* Prefix : {"empty", "folder"}) {
        SCOPED_TRACE(Prefix);
        try {
            Url(Prefix);
            ADD_FAILURE() << "nothing raised";
        } catch (const Exception& E) {
            EXPECT_EQ(E.Message(), "The page about Veltrane was not found (" +
                                       (Dir / Prefix / "share/doc/veltrane/README.html").string() + ")");
        }
    }
}

TEST_F(BrowserLaunch, ReadRegDefaultKeepsWhatFitsItsBuffer)
{
    const std::string Fits(259, 'a');  // with its zero byte, exactly the 260 bytes
    const std::string TooLong(260, 'b');
    WriteStore("[HKEY_CLASSES_ROOT\\Short]\n@=\"abc\"\n\n[HKEY_CLASSES_ROOT\\Fits]\n@=\"" + Fits +
               "\"\n\n[HKEY_CLASSES_ROOT\\TooLong]\n@=\"" + TooLong +
               "\"\n\n[HKEY_CLASSES_ROOT\\NoDefault]\n\"Name\"=\"x\"\n");
    struct TRow {
        const char* Key;
        long Status;
        std::string Value;
    };
    const TRow Rows[] = {
        {"Short", ERROR_SUCCESS, "abc"},
        {"Fits", ERROR_SUCCESS, Fits},
        {"TooLong", ERROR_SUCCESS, ""},
        {"NoDefault", ERROR_SUCCESS, ""},
        {"Missing", ERROR_FILE_NOT_FOUND, "unchanged"},
    };
    const TkorUrl Link(nullptr);
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Key);
        std::string Value = "unchanged";
        EXPECT_EQ(Link.ReadRegDefault(THKey::ClassesRoot, Row.Key, Value), Row.Status);
        EXPECT_EQ(Value, Row.Value);
    }
}

TEST(UrlShowCommand, DefaultsToShowDefaultAndMapsToTheWindowsShowCommands)
{
    const TkorUrl Link(nullptr);
    EXPECT_EQ(Link.UrlShowCommand, ssShowDefault);
    EXPECT_TRUE(Link.Url.empty());
    const std::pair<TUrlShowCmd, uint32_t> Rows[] = {
        {ssHide, 0},          {ssMaximize, 3},         {ssMinimize, 6},          {ssRestore, 9},
        {ssShow, 5},          {ssShowDefault, 10},     {ssShowMaximized, 3},     {ssShowMinimized, 2},
        {ssShowMinNoActivate, 7}, {ssShowNA, 8},       {ssShowNoActivate, 4},    {ssShowNormal, 1},
    };
    for (const auto& [Value, Command] : Rows)
        EXPECT_EQ(ShowCommandOf(Value), Command) << Value;
}
