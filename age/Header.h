// The age header: the version line, the recipient stanzas and the MAC over them.
#pragma once

#include "age/Crypto.h"
#include "platform/Classes.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

// An age file's bytes as they are read: lines for the header, then the payload, from one
// buffer so that nothing read ahead is lost between them.
class TAgeInput {
public:
    explicit TAgeInput(TStream& In) : FIn(In) {}
    // The next line with its LF, of at most Max bytes; nothing at the end of data. A longer line,
    // or data that ends without an LF, raises EAgeError with Damaged.
    std::optional<std::string> Line(size_t Max, const char* Damaged);
    // Up to Count bytes; fewer only at the end of data.
    size_t Read(uint8_t* Out, size_t Count);
    // The first bytes, not taken (fewer when the data is shorter).
    std::string Peek(size_t Count);

private:
    bool Fill();
    TStream& FIn;
    std::vector<uint8_t> FBuffer;
    size_t FAt = 0;
    bool FEnd = false;
};

struct TStanza {
    std::vector<std::string> Args;
    std::vector<uint8_t> Body;
};

struct THeader {
    std::vector<TStanza> Stanzas;
    std::string Covered;  // the header up to and including "---": what the MAC covers
    std::array<uint8_t, 32> Mac{};
};

inline constexpr char AgeVersionLine[] = "age-encryption.org/v1\n";

// Reads and checks the header's syntax, exactly as the format has it; raises EAgeError.
THeader ReadHeader(TAgeInput& In);
// The header's text for Stanzas, with the MAC made with FileKey.
std::string HeaderText(const std::vector<TStanza>& Stanzas, const TFileKey& FileKey);
// Raises EAgeError when the MAC is not the one FileKey makes.
void CheckHeaderMac(const THeader& Header, const TFileKey& FileKey);
