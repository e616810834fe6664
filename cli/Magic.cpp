#include "cli/Magic.h"

#include <magic.h>
#include <memory>
#include <string_view>
#include <vector>
#include <algorithm>

TMagic::TMagic()
{
    FCookie = ::magic_open(MAGIC_NONE);
    if (FCookie && ::magic_load(FCookie, nullptr) != 0) {
        ::magic_close(FCookie);
        FCookie = nullptr;
    }
}

TMagic::~TMagic()
{
    if (FCookie)
        ::magic_close(FCookie);
}

std::string TMagic::Describe(const uint8_t* Data, size_t Length)
{
    if (!FCookie)
        return {};
    const char* Text = ::magic_buffer(FCookie, Data, Length);
    if (!Text)
        return {};
    const std::string_view S = Text;
    if (S == "data" || S.rfind("very short file", 0) == 0 || S == "empty")
        return {};
    return std::string(S);
}

namespace {

// What kind a description names: its first two words ("OpenPGP Public", "Zip archive").
std::string_view KindWords(std::string_view Description)
{
    const size_t First = Description.find(' ');
    if (First == std::string_view::npos)
        return Description;
    return Description.substr(0, Description.find_first_of(" ,", First + 1));
}

}  // namespace

std::string TMagic::DescribeStrongly(const uint8_t* Data, size_t Length)
{
    std::string Description = Describe(Data, Length);
    if (Description.empty())
        return Description;
    // Looked at in its first KiB: enough for a signature, and quick enough for 128 looks.
    std::vector<uint8_t> Start(Data, Data + std::min<size_t>(Length, 1024));
    const std::string Whole = Describe(Start.data(), Start.size());
    const std::string Kind(KindWords(Whole));
    if (Kind.empty())
        return {};
    int Changes = 0;
    for (size_t At = 0; At < std::min<size_t>(Start.size(), 64) && Changes < StrongChanges; ++At)
        for (const uint8_t Bit : {uint8_t{0x01}, uint8_t{0x80}}) {
            Start[At] ^= Bit;
            Changes += KindWords(Describe(Start.data(), Start.size())) != Kind;
            Start[At] ^= Bit;
        }
    return Changes >= StrongChanges ? Description : std::string();
}

TDescribe MagicDescriber()
{
    auto Magic = std::make_shared<TMagic>();
    if (!Magic->Loaded())
        return {};
    return [Magic](const uint8_t* Data, size_t Length) { return Magic->Describe(Data, Length); };
}

std::string MagicDescription(const uint8_t* Data, size_t Length) { return TMagic().Describe(Data, Length); }

std::string StrongMagicDescription(const uint8_t* Data, size_t Length) { return TMagic().DescribeStrongly(Data, Length); }
