// The settings file under any input: what is read is written back and read again unchanged,
// writing is stable after one round, and a store file that cannot be parsed is never
// overwritten by a save (it is moved aside whole).
#include "desktop/RegFormat.h"
#include "desktop/RegIniFile.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A folder of this process for the store, on tmpfs where there is one (every input saves),
// in $TMPDIR when that is set. Removed as the process exits: an atexit handler would run after
// a function-local path it used had been destroyed.
class TStoreFolder {
public:
    TStoreFolder()
    {
        std::error_code Ec;
        const char* Tmp = std::getenv("TMPDIR");
        const bool Shm = !(Tmp && *Tmp) && fs::is_directory("/dev/shm", Ec);
        std::string Templ = ((Shm ? fs::path("/dev/shm") : fs::temp_directory_path()) / "veltrane-fuzz-XXXXXX").string();
        Check(::mkdtemp(Templ.data()) != nullptr, "no temporary folder");
        FPath = Templ;
    }
    ~TStoreFolder()
    {
        std::error_code Ec;
        fs::remove_all(FPath, Ec);
    }
    TStoreFolder(const TStoreFolder&) = delete;
    TStoreFolder& operator=(const TStoreFolder&) = delete;
    const fs::path& Path() const { return FPath; }

private:
    fs::path FPath;
};

const fs::path& Folder()
{
    static const TStoreFolder Store;
    return Store.Path();
}

std::string ReadAll(const fs::path& Path)
{
    std::ifstream In(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

constexpr const char* OptionsKey = "HKEY_CURRENT_USER\\Software\\Veltrane\\Options";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string Input(reinterpret_cast<const char*>(Data), Size);
    std::optional<TRegKeys> Keys;
    try {
        Keys = ParseRegFile(Input);
    } catch (const ERegFormatError& E) {
        Check(E.Line() >= 1, "an error without its line");
    }
    if (Keys) {
        const std::string Text = SerializeRegFile(*Keys);
        std::optional<TRegKeys> Again;
        try {
            Again = ParseRegFile(Text);
        } catch (const ERegFormatError&) {
            Check(false, "what was written cannot be read back");
        }
        Check(*Again == *Keys, "a key or a value changed on the way through the file");
        Check(SerializeRegFile(*Again) == Text, "writing is not stable");
    }

    // A save over the input as the store file.
    for (const auto& E : fs::directory_iterator(Folder()))
        fs::remove(E.path());
    const fs::path Path = Folder() / "registry.reg";
    std::ofstream(Path, std::ios::binary) << Input;
    {
        TRegIniFile Ini("Software\\Veltrane", Path.string());
        Ini.WriteString("Options", "Encryption", "2");
        Check(Ini.ReadString("Options", "Encryption", "") == "2", "the view does not answer what it saved");
    }
    std::optional<TRegKeys> Saved;
    try {
        Saved = ParseRegFile(ReadAll(Path));
    } catch (const ERegFormatError&) {
        Check(false, "the saved store cannot be read");
    }
    const TRegValues* Options = Saved->Find(OptionsKey);
    Check(Options && Options->Find("Encryption") && *Options->Find("Encryption") == TRegValue::Text("2"),
          "the saved value is missing");
    std::vector<fs::path> Aside;
    for (const auto& E : fs::directory_iterator(Folder()))
        if (E.path().filename().string().rfind("registry.reg.unreadable-", 0) == 0)
            Aside.push_back(E.path());
    if (Keys) {
        Check(Aside.empty(), "a store that could be read was moved aside");
        for (const auto& [Key, Values] : *Keys)
            for (const auto& [Name, Value] : Values) {
                if (FoldCase(Key) == FoldCase(OptionsKey) && FoldCase(Name) == "encryption")
                    continue;
                const TRegValues* Now = Saved->Find(Key);
                Check(Now && Now->Find(Name) && *Now->Find(Name) == Value, "a value was lost by the save");
            }
    } else {
        Check(Aside.size() == 1 && ReadAll(Aside[0]) == Input, "a store that could not be read was not kept whole");
    }
    return 0;
}
