/*
 * Reads, writes and authenticates the header of an age file. TAgeInput buffers the stream and
 * serves both lines and raw bytes from one position, so the payload can be read from where the
 * header ended. ReadHeader checks the form strictly and keeps the exact text the MAC covers.
 * CheckHeaderMac can run only later, once a stanza has yielded the file key. HeaderText builds the
 * same layout, so both sides compute the MAC over identical bytes.
 */
#include "age/Header.h"
#include "platform/Translate.h"

#include "age/Encoding.h"
#include "age/Errors.h"

#include <algorithm>
#include <cstring>
#include <sodium.h>

namespace {

constexpr size_t MaxLine = 64 << 10;    // no stanza of any known type comes near
constexpr size_t MaxHeader = 1 << 20;   // nor a header of thousands of recipients

[[noreturn]] void Damaged(const std::string& What) { throw EAgeError(Tr("the age header is damaged: %1", {What})); }

bool IsBase64Char(char C)
{
    return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '+' || C == '/';
}

// The MAC key is derived from the file key and never the file key itself, so only someone who has
// unwrapped a stanza can compute or check the MAC.
void MacOf(const std::string& Covered, const TFileKey& FileKey, uint8_t Out[32])
{
    TKey32 Key;
    Hkdf(FileKey.data(), FileKey.size(), nullptr, 0, "header", Key);
    HmacSha256(Key.data(), Key.size(), reinterpret_cast<const uint8_t*>(Covered.data()), Covered.size(), Out);
}

}  // namespace

// Drops what was consumed and appends up to 64 KiB. Iterators into FBuffer are invalid afterwards,
// but distances from FAt still hold. FEnd stays set, so an ended stream is not read again.
bool TAgeInput::Fill()
{
    if (FEnd)
        return false;
    if (FAt > 0) {
        FBuffer.erase(FBuffer.begin(), FBuffer.begin() + static_cast<std::ptrdiff_t>(FAt));
        FAt = 0;
    }
    const size_t Had = FBuffer.size();
    constexpr size_t Step = 64 << 10;
    FBuffer.resize(Had + Step);
    const int32_t Got = std::max(FIn.Read(FBuffer.data() + Had, static_cast<int32_t>(Step)), 0);
    FBuffer.resize(Had + static_cast<size_t>(Got));
    if (Got == 0)
        FEnd = true;
    return Got > 0;
}

// Gives a line with its LF, which counts towards Max. It gives nullopt only when no bytes are
// left; a last line without an LF raises with DamagedText.
std::optional<std::string> TAgeInput::Line(size_t Max, const char* DamagedText)
{
    size_t Searched = 0;  // bytes past FAt without an LF (Fill keeps offsets from FAt)
    for (;;) {
        const auto Begin = FBuffer.begin() + static_cast<std::ptrdiff_t>(FAt);
        const auto Lf = std::find(Begin + static_cast<std::ptrdiff_t>(Searched), FBuffer.end(), '\n');
        if (Lf != FBuffer.end()) {
            const auto Size = static_cast<size_t>(Lf - Begin) + 1;
            if (Size > Max)
                Damaged(DamagedText);
            std::string Out(Begin, Lf + 1);
            FAt += Size;
            return Out;
        }
        // The next search starts after these bytes, so a long line is not scanned again from its
        // start at each Fill.
        Searched = FBuffer.size() - FAt;
        if (Searched > Max)
            Damaged(DamagedText);
        if (!Fill()) {
            if (Searched == 0)
                return std::nullopt;
            Damaged(DamagedText);
        }
    }
}

size_t TAgeInput::Read(uint8_t* Out, size_t Count)
{
    size_t Done = 0;
    while (Done < Count) {
        if (FAt == FBuffer.size()) {
            // Large reads go straight to the caller.
            if (FEnd)
                break;
            // Only reached with the buffer empty, so bytes cannot overtake buffered ones. The
            // request is capped at 1 GiB to fit int32_t, and a short read only means another turn:
            // zero bytes mark the end.
            if (Count - Done >= (64 << 10)) {
                const int32_t Got = std::max(FIn.Read(Out + Done, static_cast<int32_t>(std::min<size_t>(Count - Done, 1 << 30))), 0);
                if (Got == 0)
                    FEnd = true;
                Done += static_cast<size_t>(Got);
                continue;
            }
            if (!Fill())
                break;
        }
        const size_t N = std::min(Count - Done, FBuffer.size() - FAt);
        std::memcpy(Out + Done, FBuffer.data() + FAt, N);
        FAt += N;
        Done += N;
    }
    return Done;
}

std::string TAgeInput::Peek(size_t Count)
{
    // FAt does not move, so the same bytes are read again later. The result is shorter than Count
    // only when the input ends first.
    while (FBuffer.size() - FAt < Count && Fill()) {
    }
    return std::string(FBuffer.begin() + static_cast<std::ptrdiff_t>(FAt),
                       FBuffer.begin() + static_cast<std::ptrdiff_t>(std::min(FBuffer.size(), FAt + Count)));
}

THeader ReadHeader(TAgeInput& In)
{
    THeader H;
    const auto Version = In.Line(MaxLine, Tr("its version line does not end"));
    // The prefix is tested before the full line, to tell a file that is not age from one of
    // another version. Empty input gives no line and lands here too.
    if (!Version || Version->rfind("age-encryption.org/", 0) != 0)
        throw EAgeError(Tr("not an age file"));
    // The prefix has 19 characters and the LF is one more. A line ending in /v2 has 22 with its
    // LF, so substr(19, 2) gives v2.
    if (*Version != AgeVersionLine)
        throw EAgeError(Tr("this age file is of version %1; Veltrane opens version v1",
                           {Version->substr(19, Version->size() - 20)}));
    H.Covered = *Version;
    auto Next = In.Line(MaxLine, Tr("a line is too long or does not end"));
    for (;;) {
        if (!Next)
            Damaged(Tr("it ends before its MAC"));
        // Tested before the line is added, so the text kept for the MAC cannot pass the limit.
        if (H.Covered.size() + Next->size() > MaxHeader)
            Damaged(Tr("it is longer than 1 MiB"));
        const std::string& L = *Next;
        if (L.rfind("---", 0) == 0) {
            if (H.Stanzas.empty())
                Damaged(Tr("it has no recipient stanza"));
            // The MAC covers the three dashes but not the space after them, exactly where
            // HeaderText stops to compute it.
            H.Covered += "---";
            // Four characters of lead, 43 of base64 and the LF: 32 bytes are 256 bits, which take
            // 43 characters of 6 bits without padding.
            if (L.size() != 4 + 43 + 1 || L[3] != ' ')
                Damaged(Tr("its MAC line is malformed"));
            const auto Mac = Base64Decode(std::string_view(L).substr(4, 43));
            if (!Mac || Mac->size() != 32)
                Damaged(Tr("its MAC is not canonical base64"));
            std::copy(Mac->begin(), Mac->end(), H.Mac.begin());
            return H;
        }
        if (L.rfind("-> ", 0) != 0)
            Damaged(Tr("a line is neither a stanza nor the MAC"));
        H.Covered += L;
        TStanza S;
        // Arguments: one or more, each of visible ASCII, one space apart.
        const std::string_view Args(L.data() + 3, L.size() - 4);
        for (size_t From = 0;;) {
            const size_t Space = Args.find(' ', From);
            const std::string_view Arg = Args.substr(From, Space == std::string_view::npos ? std::string_view::npos : Space - From);
            if (Arg.empty() || !std::all_of(Arg.begin(), Arg.end(), [](char C) { return C >= 0x21 && C <= 0x7E; }))
                Damaged(Tr("a stanza's arguments are malformed"));
            S.Args.emplace_back(Arg);
            if (Space == std::string_view::npos)
                break;
            From = Space + 1;
        }
        // The body: lines of 64 base64 characters, the last one shorter (maybe empty).
        std::string Body;
        // Only a line under 64 characters ends the body, so one that fills its lines exactly needs
        // an empty line after it. Without that, the next stanza's line would be taken for body
        // text and refused.
        for (;;) {
            const auto B = In.Line(MaxLine, Tr("a stanza's body does not end"));
            if (!B)
                Damaged(Tr("it ends inside a stanza"));
            const std::string_view Text(B->data(), B->size() - 1);
            if (Text.size() > 64 || !std::all_of(Text.begin(), Text.end(), IsBase64Char))
                Damaged(Tr("a stanza's body is malformed"));
            if (H.Covered.size() + B->size() > MaxHeader)
                Damaged(Tr("it is longer than 1 MiB"));
            H.Covered += *B;
            Body += Text;
            if (Text.size() < 64)
                break;
        }
        // Decoded as one piece: each line before the last has 64 characters, a multiple of four,
        // so no group straddles a line.
        auto Decoded = Base64Decode(Body);
        if (!Decoded)
            Damaged(Tr("a stanza's body is not canonical base64"));
        S.Body = std::move(*Decoded);
        H.Stanzas.push_back(std::move(S));
        Next = In.Line(MaxLine, Tr("a line is too long or does not end"));
    }
}

std::string HeaderText(const std::vector<TStanza>& Stanzas, const TFileKey& FileKey)
{
    std::string Text = AgeVersionLine;
    for (const auto& S : Stanzas) {
        Text += "->";
        for (const auto& A : S.Args)
            Text += " " + A;
        Text += "\n";
        const std::string Body = Base64Encode(S.Body.data(), S.Body.size());
        // Mirrors the reader: a 32-byte body is one line of 43 characters, while 48 bytes make a
        // line of 64 and then an empty one. In that case At equals the size, for which substr
        // gives an empty string rather than throwing.
        for (size_t At = 0;; At += 64) {
            Text += Body.substr(At, 64) + "\n";
            if (Body.size() - At < 64)
                break;
        }
    }
    Text += "---";
    uint8_t Mac[32];
    // Taken before the space and the MAC are added, since the reader's covered text stops at the
    // dashes.
    MacOf(Text, FileKey, Mac);
    Text += " " + Base64Encode(Mac, sizeof Mac) + "\n";
    return Text;
}

void CheckHeaderMac(const THeader& Header, const TFileKey& FileKey)
{
    uint8_t Mac[32];
    MacOf(Header.Covered, FileKey, Mac);
    // Compares in constant time, so the time taken does not tell how many leading bytes matched. A
    // file key other than the one the header was made with fails here as well.
    if (sodium_memcmp(Mac, Header.Mac.data(), sizeof Mac) != 0)
        throw EAgeError(Tr("the age header was altered: its MAC does not match"));
}
