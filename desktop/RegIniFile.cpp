#include "desktop/RegIniFile.h"

#include "desktop/RegFormat.h"
#include "platform/SysUtils.h"

namespace {
constexpr const char* CurrentUser = "HKEY_CURRENT_USER\\";
}

TRegIniFile::TRegIniFile(const std::string& FileName, const std::string& StorePath)
    : FStore(StorePath), FKey(CurrentUser + FileName)
{
    // Creating the key is a write; a store that cannot be read stays as it is until a value
    // is saved.
    if (FStore.Readable() && !FStore.KeyExists(FKey))
        FStore.CreateKey(FKey);
}

std::string TRegIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                    const std::string& Default) const
{
    const auto V = FStore.Value(FKey + "\\" + Section, Ident);
    if (!V)
        return Default;
    if (!V->IsText()) {
        if (V->Data.empty())
            return Default;  // no data: as if missing
        throw ERegistryException(Format("Invalid data type for '%s'", Ident));
    }
    return V->AsText();
}

int32_t TRegIniFile::ReadInteger(const std::string& Section, const std::string& Ident, int32_t Default) const
{
    const std::string S = ReadString(Section, Ident, "");
    return S.empty() ? Default : StrToIntDef(S, Default);
}

bool TRegIniFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default) const
{
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TRegIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value)
{
    // The section is created with its value, in one write; which failed is told by whether the
    // section was there.
    const std::string Key = FKey + "\\" + Section;
    const bool Exists = FStore.Readable() && FStore.KeyExists(Key);
    if (!IsWritableKeyName(Key) || !FStore.SetValue(Key, Ident, TRegValue::Text(Value))) {
        std::string Message = Exists ? Format("Failed to set data for '%s'", Ident) : Format("Failed to create key %s", Section);
        if (IsWritableKeyName(Key) && !FStore.WriteFailure().empty())
            Message += " (" + FStore.WriteFailure() + ")";  // where and why, for the user to put right
        throw ERegistryException(Message);
    }
}

void TRegIniFile::WriteInteger(const std::string& Section, const std::string& Ident, int32_t Value)
{
    WriteString(Section, Ident, IntToStr(Value));
}

void TRegIniFile::WriteBool(const std::string& Section, const std::string& Ident, bool Value)
{
    WriteString(Section, Ident, Value ? "1" : "0");
}
