#include "platform/Translate.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <libintl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* Domain = "veltrane";

bool IsFolder(const std::string& Path)
{
    struct stat S {};
    return ::stat(Path.c_str(), &S) == 0 && S_ISDIR(S.st_mode);
}

}  // namespace

const char* Tr(const char* English) { return ::dgettext(Domain, English); }

std::string Substitute(std::string_view Text, std::initializer_list<std::string_view> Args)
{
    std::string Result;
    Result.reserve(Text.size() + 32);
    for (size_t I = 0; I < Text.size(); ++I) {
        if (Text[I] == '%' && I + 1 < Text.size()) {
            const char Next = Text[I + 1];
            if (Next >= '1' && Next <= '9' && static_cast<size_t>(Next - '1') < Args.size()) {
                Result += *(Args.begin() + (Next - '1'));
                ++I;
                continue;
            }
        }
        Result += Text[I];
    }
    return Result;
}

std::string Tr(const char* English, std::initializer_list<std::string_view> Args)
{
    return Substitute(Tr(English), Args);
}

std::string TrCount(const char* One, const char* Many, uint64_t N, std::initializer_list<std::string_view> Args)
{
    return Substitute(::dngettext(Domain, One, Many, static_cast<unsigned long>(N)), Args);
}

std::string ProgramFolder()
{
    std::string Path(4096, '\0');
    const ssize_t N = ::readlink("/proc/self/exe", Path.data(), Path.size());
    if (N <= 0 || static_cast<size_t>(N) >= Path.size())
        return {};
    Path.resize(static_cast<size_t>(N));
    const auto Slash = Path.rfind('/');
    return Slash == std::string::npos ? std::string() : Path.substr(0, Slash);
}

void UseMessageCatalogues()
{
    const std::string Folder = ProgramFolder();
    std::setlocale(LC_MESSAGES, "");
    std::setlocale(LC_CTYPE, "");
    if (!Folder.empty()) {
        const std::string Installed = Folder + "/" VELTRANE_LOCALE_FROM_PROGRAM, BuildTree = Folder + "/../share/locale";
        const std::string& Catalogues = IsFolder(Installed) || !IsFolder(BuildTree) ? Installed : BuildTree;
        ::bindtextdomain(Domain, Catalogues.c_str());
    }
    // The catalogues are UTF-8; gettext converts them to the character set of LC_CTYPE.
}

void UseMessageCatalogues(const std::string& Language)
{
    UseMessageCatalogues();
    ::bind_textdomain_codeset(Domain, "UTF-8");
    if (Language.empty()) {
        std::setlocale(LC_MESSAGES, "C");
        return;
    }
    // gettext reads LANGUAGE at each look-up, and not at all in the C locale.
    ::setenv("LANGUAGE", Language.c_str(), 1);
    const char* Now = std::setlocale(LC_MESSAGES, nullptr);
    if (!Now || std::strcmp(Now, "C") == 0 || std::strcmp(Now, "POSIX") == 0)
        std::setlocale(LC_MESSAGES, "C.UTF-8");
}
