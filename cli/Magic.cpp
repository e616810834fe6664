#include "cli/Magic.h"

#include <magic.h>
#include <memory>
#include <string_view>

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

TDescribe MagicDescriber()
{
    auto Magic = std::make_shared<TMagic>();
    if (!Magic->Loaded())
        return {};
    return [Magic](const uint8_t* Data, size_t Length) { return Magic->Describe(Data, Length); };
}

std::string MagicDescription(const uint8_t* Data, size_t Length) { return TMagic().Describe(Data, Length); }
