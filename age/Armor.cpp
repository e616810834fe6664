/*
 * Turns bytes into armour and back, as streams that sit between the age code and the real file.
 * The writer cuts its input into groups of 48 bytes, holding back a partial group until more
 * arrives or Finish is called. The reader splits raw input into lines, decodes them in batches and
 * hands out the bytes, so damage further on is raised only when reading gets there. Both streams
 * go forward only.
 */
#include "age/Armor.h"
#include "platform/Translate.h"

#include "age/Encoding.h"
#include "age/Errors.h"

#include <algorithm>
#include <cstring>

namespace {

bool IsSpace(char C) { return C == ' ' || C == '\t' || C == '\n' || C == '\r'; }

[[noreturn]] void BadArmor(const std::string& What) { throw EAgeError(Tr("the age armour is damaged: %1", {What})); }

}  // namespace

bool StartsArmored(std::string_view Head)
{
    // A Head that stops inside the begin line, or holds only white space, compares unequal and
    // gives false.
    size_t At = 0;
    while (At < Head.size() && IsSpace(Head[At]))
        ++At;
    return Head.substr(At, sizeof ArmorBegin - 1) == ArmorBegin;
}

TArmorWriter::TArmorWriter(TStream& Out) : FOut(Out)
{
    const std::string Begin = std::string(ArmorBegin) + "\n";
    FOut.WriteBuffer(Begin.data(), static_cast<int32_t>(Begin.size()));
}

void TArmorWriter::Emit(const uint8_t* Data, size_t Size)
{
    std::string Text;
    // A full line takes 65 characters with its LF, and the extra 66 cover a partial one. For 100
    // bytes this reserves 2 * 65 + 66 = 196, and the text takes 65 + 65 + 9 = 139.
    Text.reserve(Size / 48 * 65 + 66);
    for (size_t At = 0; At < Size; At += 48)
        Text += Base64EncodePadded(Data + At, std::min<size_t>(48, Size - At)) + "\n";
    FOut.WriteBuffer(Text.data(), static_cast<int32_t>(Text.size()));
}

int32_t TArmorWriter::Write(const void* Buffer, int32_t Count)
{
    const auto* In = static_cast<const uint8_t*>(Buffer);
    size_t Left = static_cast<size_t>(std::max(Count, 0));
    // 48 bytes make exactly 64 columns without padding, so only whole groups may go out before
    // Finish. With 40 bytes pending and 100 written, 8 complete the held line, the next 48 go
    // straight from Buffer, and 44 are kept.
    if (!FPending.empty()) {
        const size_t Take = std::min(Left, 48 - FPending.size());
        FPending.insert(FPending.end(), In, In + Take);
        In += Take;
        Left -= Take;
        if (FPending.size() < 48) {
            FWritten += Count;
            return Count;
        }
        Emit(FPending.data(), 48);
        FPending.clear();
    }
    const size_t Whole = Left / 48 * 48;
    if (Whole > 0)
        Emit(In, Whole);
    FPending.assign(In + Whole, In + Left);
    FWritten += Count;
    return Count;
}

int64_t TArmorWriter::Seek(int64_t Offset, int Origin)
{
    // Answers only the question of where the stream is, counted in the bytes given to Write and
    // not in armour characters.
    if (Offset == 0 && Origin == soCurrent)
        return FWritten;
    return -1;
}

void TArmorWriter::Finish()
{
    // Call once, after the last Write, since each call writes an end line. When the total is a
    // multiple of 48 nothing is pending, and the end line follows a full line directly.
    if (!FPending.empty())
        Emit(FPending.data(), FPending.size());
    FPending.clear();
    const std::string End = std::string(ArmorEnd) + "\n";
    FOut.WriteBuffer(End.data(), static_cast<int32_t>(End.size()));
}

TArmorReader::TArmorReader(TStream& In) : FIn(In) {}

int64_t TArmorReader::Seek(int64_t Offset, int Origin)
{
    if (Offset == 0 && Origin == soCurrent)
        return FGiven;
    return -1;
}

// The next line without its LF (and a CR before it); false at the end of data.
bool TArmorReader::NextLine(std::string& Line)
{
    for (;;) {
        const auto Begin = FRaw.begin() + static_cast<std::ptrdiff_t>(FRawAt);
        const auto Lf = std::find(Begin, FRaw.end(), '\n');
        // A last line without an LF still counts as a line once the input has ended.
        if (Lf != FRaw.end() || (FRawEnd && Begin != FRaw.end())) {
            Line.assign(Begin, Lf);
            FRawAt = static_cast<size_t>(Lf - FRaw.begin()) + (Lf != FRaw.end());
            if (!Line.empty() && Line.back() == '\r')
                Line.pop_back();
            return true;
        }
        if (FRawEnd)
            return false;
        // Measures only an unfinished line carried over to the next read, so that input without an
        // LF cannot grow the buffer without bound. The limit of 64 columns is Decode's to check.
        if (FRaw.size() - FRawAt > 4096)
            BadArmor(Tr("a line is too long"));
        // Moves the unfinished line to the front. This and the resize invalidate Begin and Lf,
        // which the next turn of the loop finds again.
        FRaw.erase(FRaw.begin(), Begin);
        FRawAt = 0;
        const size_t Had = FRaw.size();
        FRaw.resize(Had + (64 << 10));
        const int32_t Got = std::max(FIn.Read(FRaw.data() + Had, 64 << 10), 0);
        FRaw.resize(Had + static_cast<size_t>(Got));
        FRawEnd = Got == 0;
    }
}

void TArmorReader::Decode()
{
    // Refills FBytes with the next batch; Read calls it only once the previous batch is used up. A
    // line adds at most 48 bytes, so a batch ends a little over 64 KiB: 1366 full lines give 65568
    // bytes.
    FBytes.clear();
    FBytesAt = 0;
    std::string Line;
    if (!FStarted) {
        // White space may come before the armour, nothing else.
        while (NextLine(Line) && std::all_of(Line.begin(), Line.end(), IsSpace)) {
        }
        size_t At = 0;
        while (At < Line.size() && IsSpace(Line[At]))
            ++At;
        if (Line.substr(At) != ArmorBegin)
            BadArmor(Tr("it does not begin with %1", {ArmorBegin}));
        FStarted = true;
    }
    // Lines of 64 columns, the last one shorter and the only one with padding, then the end.
    while (FBytes.size() < (64 << 10)) {
        if (!NextLine(Line))
            BadArmor(Tr("it ends before %1", {ArmorEnd}));
        // Reached after a full last line, or straight after the begin line when the armour holds
        // no data. Reading on to the end of the input is what finds trailing text.
        if (Line == ArmorEnd) {
            FDone = true;
            while (NextLine(Line))
                if (!std::all_of(Line.begin(), Line.end(), IsSpace))
                    BadArmor(Tr("there is more after %1", {ArmorEnd}));
            return;
        }
        if (Line.size() > 64 || Line.empty())
            BadArmor(Tr("a line is not 64 columns"));
        const auto Bytes = Base64DecodePadded(Line);
        if (!Bytes)
            BadArmor(Tr("a line is not canonical base64"));
        FBytes.insert(FBytes.end(), Bytes->begin(), Bytes->end());
        // The length alone is not enough: 64 columns ending in padding hold 46 or 47 bytes, so
        // that line must be the last as well.
        if (Line.size() < 64 || Line.back() == '=') {
            // The last line of data: the end line must follow.
            if (!NextLine(Line))
                BadArmor(Tr("it ends before %1", {ArmorEnd}));
            if (Line != ArmorEnd)
                BadArmor(Tr("a short line is not the last"));
            FDone = true;
            while (NextLine(Line))
                if (!std::all_of(Line.begin(), Line.end(), IsSpace))
                    BadArmor(Tr("there is more after %1", {ArmorEnd}));
            return;
        }
    }
}

int32_t TArmorReader::Read(void* Buffer, int32_t Count)
{
    auto* Out = static_cast<uint8_t*>(Buffer);
    int32_t Done = 0;
    while (Done < Count) {
        // Gives fewer than Count bytes only at the end of the armour, as it decodes further
        // batches until the request is met.
        if (FBytesAt == FBytes.size()) {
            if (FDone)
                break;
            Decode();
            // Decode can finish without a byte, when the end line comes first in the batch.
            if (FBytes.empty())
                break;
        }
        const size_t N = std::min(static_cast<size_t>(Count - Done), FBytes.size() - FBytesAt);
        std::memcpy(Out + Done, FBytes.data() + FBytesAt, N);
        FBytesAt += N;
        Done += static_cast<int32_t>(N);
    }
    FGiven += Done;
    return Done;
}
