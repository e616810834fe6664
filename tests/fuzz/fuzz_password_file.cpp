// The password file's first line: whatever the content and however the reads come in pieces,
// the result is the first line without its line end, a line over the limit is refused, a read
// error comes through, and no more is read than the line needs.
#include "cli/Password.h"
#include "platform/SysUtils.h"
#include "tests/fuzz/FuzzInput.h"

#include <algorithm>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    TFuzzInput In(Data, Size);
    const size_t Piece = In.Byte() * 17u % 4096u + 1;    // most a pipe gives at once
    const size_t Filler = In.Number(2) * 2u;             // up to 128 KiB: beyond the limit
    const char FillerChar = static_cast<char>(In.Byte());
    const uint8_t FailAt = In.Byte();                    // a read error after FailAt * 997 bytes
    std::string Content(Filler, FillerChar);
    while (!In.Empty())
        Content.push_back(static_cast<char>(In.Byte()));

    size_t Consumed = 0;
    const size_t ErrorAt = FailAt ? FailAt * 997u : SIZE_MAX;
    auto ReadSome = [&](char* Buffer, int32_t Count) -> int32_t {
        if (Consumed == Content.size())
            return 0;
        if (Consumed >= ErrorAt)
            throw EReadError(Msg::ReadError);
        const size_t N = std::min({static_cast<size_t>(Count), Piece, Content.size() - Consumed, ErrorAt - Consumed});
        std::copy_n(Content.data() + Consumed, N, Buffer);
        Consumed += N;
        return static_cast<int32_t>(N);
    };

    // The model.
    const size_t End = Content.find('\n');
    std::string Line = Content.substr(0, End);
    if (End != std::string::npos && !Line.empty() && Line.back() == '\r')
        Line.pop_back();
    const bool TooLong = Line.size() > TSecret::Capacity;
    // Where reading may stop: after the line end, or once the line is known to be too long.
    const size_t Needed = TooLong ? TSecret::Capacity + 2 : End == std::string::npos ? Content.size() : End + 1;
    const bool ReadFails = ErrorAt < Content.size() && ErrorAt < Needed;

    TSecret Password;
    std::string Error;
    try {
        ReadFirstLine(ReadSome, Password);
    } catch (const Exception& E) {
        Error = E.Message();
    }
    if (ReadFails) {
        Check(Error == Msg::ReadError || (TooLong && Error == PasswordLineTooLong), "a read error comes through");
    } else if (TooLong) {
        Check(Error == PasswordLineTooLong, "a line over the limit is refused");
        Check(Password.Text().empty(), "nothing of a refused line is kept");
    } else {
        Check(Error.empty(), "a line within the limit is read");
        Check(Password.Text() == Line, "the first line, without its line end");
    }
    Check(Consumed <= Needed + 4096, "no more is read than the line needs");
    return 0;
}
