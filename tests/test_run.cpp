#include "jobs/Run.h"
#include "tests/RC5Reference.h"
#include "tests/TempDir.h"
#include "tests/TestStreams.h"

#include <algorithm>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The folder a test runs in: names in a request are relative, as a user types them.
class InFolder {
public:
    explicit InFolder(const fs::path& Folder) : FOld(fs::current_path()) { fs::current_path(Folder); }
    ~InFolder() { fs::current_path(FOld); }

private:
    fs::path FOld;
};

const char* WhyName(TRefusal Why)
{
    switch (Why) {
    case TRefusal::None: return "";
    case TRefusal::Folder: return "folder";
    case TRefusal::NoVlqEnding: return "no .vlq";
    case TRefusal::CannotOpen: return "cannot open";
    case TRefusal::CannotOpenFolder: return "cannot open folder";
    case TRefusal::CannotList: return "cannot list";
    case TRefusal::TargetIsSource: return "target is source";
    case TRefusal::TargetExists: return "exists";
    case TRefusal::SameTarget: return "same target";
    case TRefusal::CaseCollision: return "case";
    case TRefusal::IntoItself: return "into itself";
    case TRefusal::FolderOverFile: return "folder over file";
    case TRefusal::CannotMakeFolder: return "cannot make folder";
    case TRefusal::UserSkipped: return "user skipped";
    case TRefusal::Link: return "link";
    case TRefusal::Special: return "special";
    }
    return "?";
}

// One line an item: "file a -> out/a.vlq", "refused dup/a (same target: a)", "skipped tree/link (link)".
std::string Described(const TRunItem& I, const std::string& Root)
{
    const auto Short = [&Root](std::string P) {
        if (!Root.empty() && P.rfind(Root, 0) == 0)
            P = "<dir>" + P.substr(Root.size());
        return P;
    };
    std::string Kind = I.Kind == TRunItem::TKind::File     ? "file"
                       : I.Kind == TRunItem::TKind::Folder ? "folder"
                       : I.Kind == TRunItem::TKind::Refused ? "refused"
                                                            : "skipped";
    std::string Text = Kind + " " + Short(I.Source);
    if (!I.Target.empty())
        Text += " -> " + Short(I.Target);
    if (I.Why != TRefusal::None) {
        Text += std::string(" (") + WhyName(I.Why);
        if (I.Error != 0 && I.Why != TRefusal::Folder)
            Text += ": " + std::to_string(I.Error);
        if (!I.Other.empty())
            Text += ": " + I.Other;
        Text += ")";
    }
    if (I.Kind == TRunItem::TKind::File && !I.Encrypt)
        Text += " [decrypt]";
    if (I.TargetExists)
        Text += I.Replace ? " [replace]" : " [exists]";
    if (I.TargetLinked)
        Text += " [linked]";
    return Text;
}

class RunTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        for (const char* F : {"dup", "e", "s", "out", "tree/sub", "w/sub"})
            fs::create_directories(Dir / F);
        for (const char* F : {"a", "b", "c", "dup/a", "e/plain", "tree/t1", "tree/sub/t2", "out/c.vlq", "h1", "w/w.txt"})
            WriteFile(PathOf(F), Pattern(10));
        for (const char* F : {"e/x.vlq", "e/X.vlq", "s/k.vlq"})
            WriteFile(PathOf(F), Pattern(16));
        fs::create_symlink("k.vlq", Dir / "s/k");
        fs::create_symlink("t1", Dir / "tree/link");
        ASSERT_EQ(::mkfifo(PathOf("tree/fifo").c_str(), 0600), 0);
        fs::create_hard_link(Dir / "h1", Dir / "h2");
        fs::create_hard_link(Dir / "out/c.vlq", Dir / "out/c-link");
    }

    std::vector<std::string> Plan(TRunRequest R, const std::string& In = ".")
    {
        InFolder Here(Dir / In);
        std::vector<std::string> Lines;
        for (const auto& I : PlanRun(R))
            Lines.push_back(Described(I, Dir.string()));
        return Lines;
    }

    static TRunRequest Into(std::vector<std::string> Sources, std::string Folder, bool Recursive = false,
                            TRunDirection Direction = TRunDirection::Encrypt)
    {
        TRunRequest R;
        R.Sources = std::move(Sources);
        R.Target = std::move(Folder);
        R.Recursive = Recursive;
        R.Direction = Direction;
        return R;
    }
};

// From operands to items and typed refusals: cp's rules, one identity (device and inode).
TEST_F(RunTest, PlansWhatEachSourceBecomesAndWhyOneIsRefused)
{
    using L = std::vector<std::string>;
    constexpr auto Dec = TRunDirection::Decrypt;
    EXPECT_EQ(Plan(Into({"a", "b"}, "out")), (L{"file a -> out/a.vlq", "file b -> out/b.vlq"}));
    EXPECT_EQ(Plan(Into({"a", "missing", "tree"}, "out")),
              (L{"file a -> out/a.vlq", "refused missing (cannot open: " + std::to_string(ENOENT) + ")",
                 "refused tree (folder)"}));
    EXPECT_EQ(Plan(Into({"e/plain", "e/x.vlq", "e/X.vlq"}, "out", false, Dec)),
              (L{"refused e/plain (no .vlq)", "file e/x.vlq -> out/x [decrypt]", "file e/X.vlq -> out/X [decrypt]"}));
    // Two sources, one target: the second is left out, whatever the replace policy.
    EXPECT_EQ(Plan(Into({"a", "dup/a"}, "out")), (L{"file a -> out/a.vlq", "refused dup/a -> out/a.vlq (same target: a)"}));
    // ... each later one names the first, however the targets were spelt.
    EXPECT_EQ(Plan(Into({"dup/a", "b", "a", "./a"}, "out/")),
              (L{"file dup/a -> out/a.vlq", "file b -> out/b.vlq", "refused a -> out/a.vlq (same target: dup/a)",
                 "refused ./a -> out/a.vlq (same target: dup/a)"}));
    // A target that leads to the source by a link is the source.
    TRunRequest Link = Into({"s/k.vlq"}, "s", false, Dec);
    Link.Replace = TReplacePolicy::Always;
    EXPECT_EQ(Plan(Link), (L{"refused s/k.vlq -> s/k (target is source)"}));
    // Two hard links to one file are two sources that are read, not one target.
    EXPECT_EQ(Plan(Into({"h1", "h2"}, "out")), (L{"file h1 -> out/h1.vlq", "file h2 -> out/h2.vlq"}));

    // An existing target, as each policy has it; one with other links says so.
    TRunRequest Existing = Into({"c"}, "out");
    EXPECT_EQ(Plan(Existing), (L{"refused c -> out/c.vlq (exists) [exists] [linked]"}));
    Existing.Replace = TReplacePolicy::Always;
    EXPECT_EQ(Plan(Existing), (L{"file c -> out/c.vlq [replace] [linked]"}));
    Existing.Replace = TReplacePolicy::Ask;
    EXPECT_EQ(Plan(Existing), (L{"file c -> out/c.vlq [exists] [linked]"}));
}

TEST_F(RunTest, FoldersAreMadeAgainAsCpMakesThemAndNeverIntoThemselves)
{
    using L = std::vector<std::string>;
    const L Tree = {"folder tree -> out/tree",          "skipped tree/fifo (special)", "skipped tree/link (link)",
                    "folder tree/sub -> out/tree/sub", "file tree/sub/t2 -> out/tree/sub/t2.vlq",
                    "file tree/t1 -> out/tree/t1.vlq"};
    EXPECT_EQ(Plan(Into({"tree"}, "out", true)), Tree);
    // Decrypting a tree: files without .vlq in it are skipped, not failed; named, they are refused.
    EXPECT_EQ(Plan(Into({"e", "e/plain"}, "out", true, TRunDirection::Decrypt)),
              (L{"folder e -> out/e", "file e/X.vlq -> out/e/X [decrypt]", "skipped e/plain (no .vlq)",
                 "file e/x.vlq -> out/e/x [decrypt]", "refused e/plain (no .vlq)"}));
    // A folder to a new name becomes that folder, as with cp -r (SOURCE TARGET).
    TRunRequest As = Into({"tree"}, "new", true);
    As.Placement = TPlacement::As;
    EXPECT_EQ(Plan(As), (L{"folder tree -> new", "skipped tree/fifo (special)", "skipped tree/link (link)",
                           "folder tree/sub -> new/sub", "file tree/sub/t2 -> new/sub/t2.vlq", "file tree/t1 -> new/t1.vlq"}));
    As.Target = "a";  // a file that is not a folder
    EXPECT_EQ(Plan(As), (L{"refused tree -> a (folder over file)"}));
    As.Target = "tree/sub/new";
    EXPECT_EQ(Plan(As), (L{"refused tree -> tree/sub/new (into itself)"}));
    EXPECT_EQ(Plan(Into({"tree"}, "tree/sub", true)), (L{"refused tree -> tree/sub/tree (into itself)"}));
    EXPECT_EQ(Plan(Into({"tree"}, "tree", true)), (L{"refused tree -> tree/tree (into itself)"}));

    // A source is named by its last part after "." and ".." are resolved: nothing goes outside
    // the target folder.
    const std::string Out = PathOf("out");
    EXPECT_EQ(Plan(Into({".."}, Out, true), "w/sub"),
              (L{"folder .. -> <dir>/out/w", "folder ../sub -> <dir>/out/w/sub", "file ../w.txt -> <dir>/out/w/w.txt.vlq"}));
    EXPECT_EQ(Plan(Into({"."}, Out, true), "w/sub"), (L{"folder . -> <dir>/out/sub"}));
    EXPECT_EQ(Plan(Into({"sub/.."}, Out, true), "w"),
              (L{"folder sub/.. -> <dir>/out/w", "folder sub/../sub -> <dir>/out/w/sub",
                 "file sub/../w.txt -> <dir>/out/w/w.txt.vlq"}));
    EXPECT_EQ(Plan(Into({"/"}, Out, true)), (L{"refused / -> <dir>/out (into itself)"}));
    EXPECT_EQ(Plan(Into({".."}, ".", true), "out"), (L{"refused .. -> ./" + Dir.filename().string() + " (into itself)"}));
    EXPECT_EQ(Plan(Into({".."}, "new", true), "out"), (L{"refused .. -> new/" + Dir.filename().string() + " (into itself)"}))
        << "a target folder that does not exist yet is inside all the same";

    // A listing that fails part way is no complete listing: what it gave goes, and the run fails.
    TRunRequest Broken = Into({"tree"}, "out", true);
    Broken.ListFolder = [](const std::string& Folder) {
        return TListing{{"t1"}, 0, Folder == "tree" ? EIO : 0};
    };
    EXPECT_EQ(Plan(Broken), (L{"folder tree -> out/tree", "refused tree (cannot list: " + std::to_string(EIO) + ")",
                               "file tree/t1 -> out/tree/t1.vlq"}));
    Broken.ListFolder = [](const std::string&) { return TListing{{}, EACCES, 0}; };
    EXPECT_EQ(Plan(Broken), (L{"folder tree -> out/tree", "refused tree (cannot open folder: " + std::to_string(EACCES) + ")"}));
}

TEST_F(RunTest, TheWindowsRunsGoBesideTheirSourcesByName)
{
    using L = std::vector<std::string>;
    TRunRequest R;
    R.Placement = TPlacement::Beside;
    R.Direction = TRunDirection::ByName;
    R.Replace = TReplacePolicy::Ask;
    R.Recursive = true;  // the window takes no folders whatever it is asked
    WriteFile(PathOf("a.vlq"), Pattern(8));
    R.Sources = {PathOf("a"), PathOf("a.vlq"), PathOf("e/x.vlq"), PathOf("tree")};
    EXPECT_EQ(Plan(R), (L{"refused <dir>/a -> <dir>/a.vlq (target is source)",
                          "refused <dir>/a.vlq -> <dir>/a (target is source)", "file <dir>/e/x.vlq -> <dir>/e/x [decrypt]",
                          "refused <dir>/tree (folder)"}));
}

// The runner: in order whatever the jobs at once, every byte right, and a stop that leaves
// nothing of the file under way.
TEST_F(RunTest, RunsThePlanInOrderWhateverTheJobsAtOnce)
{
    for (int Jobs : {1, 2, 4}) {
        SCOPED_TRACE(Jobs);
        fs::remove_all(Dir / "enc");
        fs::create_directory(Dir / "enc");
        InFolder Here(Dir);
        const auto Items = PlanRun(Into({"h1", "h2", "tree", "a", "missing"}, "enc", true));
        std::vector<std::string> Seen;
        TRunReport Report;
        Report.OnItem = [&Seen](const TRunItem& Item, const TRunOutcome& Out) {
            Seen.push_back(Item.Source + " " + std::to_string(static_cast<int>(Out.Result)));
        };
        TRunOptions Options;
        Options.Jobs = Jobs;
        const TRunSummary Summary = RunPlan(Items, "pw", Options, Report);
        ASSERT_EQ(Seen.size(), Items.size());
        for (size_t I = 0; I < Items.size(); ++I)
            EXPECT_EQ(Seen[I].substr(0, Items[I].Source.size()), Items[I].Source) << "reported in order";
        EXPECT_EQ(Summary.Written, 5) << "h1 and h2 (one file by two names), t1, t2, a";
        EXPECT_EQ(Summary.Failed, 1) << "missing";
        for (const char* Name : {"h1", "h2"})
            EXPECT_EQ(ReadFile(PathOf(std::string("enc/") + Name + ".vlq")), EncryptedWith("pw", Pattern(10)));
        EXPECT_EQ(ReadFile(PathOf("enc/tree/sub/t2.vlq")), EncryptedWith("pw", Pattern(10)));
    }
}

TEST_F(RunTest, ACancelRemovesTheFileUnderWayAndBeginsNoOther)
{
    WriteFile(PathOf("big"), Pattern(1 << 20));
    WriteFile(PathOf("out/big.vlq"), Pattern(3));
    class TStopAtFirstStep : public TJobControl {
    public:
        void CheckCancel() const override
        {
            if (++Calls > 2)
                throw EJobCancelled();
        }
        mutable int Calls = 0;
    } Stop;
    InFolder Here(Dir);
    TRunRequest R = Into({"big", "a"}, "out");
    R.Replace = TReplacePolicy::Always;
    TRunOptions Options;
    Options.Control = &Stop;
    std::vector<TRunOutcome::TResult> Results;
    TRunReport Report;
    Report.OnItem = [&Results](const TRunItem&, const TRunOutcome& Out) { Results.push_back(Out.Result); };
    const TRunSummary Summary = RunPlan(PlanRun(R), "pw", Options, Report);
    EXPECT_TRUE(Summary.Cancelled);
    EXPECT_EQ(Results, (std::vector{TRunOutcome::TResult::Cancelled, TRunOutcome::TResult::NotRun}));
    EXPECT_EQ(ReadFile(PathOf("out/big.vlq")), Pattern(3)) << "the old target stays";
    EXPECT_FALSE(fs::exists(PathOf("out/a.vlq")));
}

}  // namespace
