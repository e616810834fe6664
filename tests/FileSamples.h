// Small valid files of every kind the file-kind check names, each with the name it must give:
// made as their tools make them where Python's standard library can (ZIP, gzip, bzip2, xz), by
// hand after the formats otherwise.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

struct TFileSample {
    const char* Kind;  // what KindOfStart names it
    std::vector<uint8_t> Bytes;
};

namespace FileSamplesDetail {

inline std::vector<uint8_t> Of(const std::string& S) { return {S.begin(), S.end()}; }

inline uint32_t Crc32(const std::vector<uint8_t>& Data, size_t From, size_t To)
{
    uint32_t C = 0xFFFFFFFF;
    for (size_t I = From; I < To; ++I) {
        C ^= Data[I];
        for (int K = 0; K < 8; ++K)
            C = (C >> 1) ^ (0xEDB88320u & (0u - (C & 1)));
    }
    return ~C;
}

inline void PngChunk(std::vector<uint8_t>& Png, const std::string& Type, const std::vector<uint8_t>& Data)
{
    for (int S = 24; S >= 0; S -= 8)
        Png.push_back(static_cast<uint8_t>(Data.size() >> S));
    const size_t Start = Png.size();
    Png.insert(Png.end(), Type.begin(), Type.end());
    Png.insert(Png.end(), Data.begin(), Data.end());
    const uint32_t Crc = Crc32(Png, Start, Png.size());
    for (int S = 24; S >= 0; S -= 8)
        Png.push_back(static_cast<uint8_t>(Crc >> S));
}

inline std::vector<uint8_t> ReadAll(const std::filesystem::path& Path)
{
    std::ifstream In(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

// The files a python3 program writes in Dir, by name: one run for all of them.
inline std::vector<std::vector<uint8_t>> Python(const std::filesystem::path& Dir, const std::string& Program,
                                                const std::vector<std::string>& Names)
{
    {
        std::ofstream Out(Dir / "make.py", std::ios::trunc);
        Out << Program;
    }
    const std::string Line = "cd '" + Dir.string() + "' && python3 make.py";
    EXPECT_EQ(std::system(Line.c_str()), 0) << Program;
    std::vector<std::vector<uint8_t>> Made;
    for (const auto& Name : Names)
        Made.push_back(ReadAll(Dir / Name));
    return Made;
}

}  // namespace FileSamplesDetail

// The samples; Dir is a scratch folder for the ones Python makes.
inline std::vector<TFileSample> FileSamples(const std::filesystem::path& Dir)
{
    using namespace FileSamplesDetail;
    std::vector<TFileSample> S;
    const std::string Text = "A few lines of plain text, long enough to be taken for text.\n"
                             "Grüße aus Köln, 20 € — and some more.\n";
    S.push_back({"PDF document", Of("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\n"
                                    "endobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n")});
    std::vector<uint8_t> Png = Of("\x89PNG\r\n\x1A\n");
    PngChunk(Png, "IHDR", {0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0});
    PngChunk(Png, "IDAT", {0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00});
    PngChunk(Png, "IEND", {});
    S.push_back({"PNG image", Png});
    S.push_back({"JPEG image", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01, 0x01, 0x00,
                                0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0xFF, 0xD9}});
    S.push_back({"GIF image", {'G',  'I',  'F',  '8',  '9',  'a',  1,    0,    1,    0,    0x80, 0,
                               0,    0xFF, 0xFF, 0xFF, 0,    0,    0,    0x2C, 0,    0,    0,    0,
                               1,    0,    1,    0,    0,    2,    2,    0x44, 1,    0,    0x3B}});
    const auto Made = Python(Dir,
                             "import io, gzip, bz2, lzma, zipfile\n"
                             "def put(name, data):\n"
                             "    open(name, 'wb').write(data)\n"
                             "def archive(name, members, method=zipfile.ZIP_DEFLATED):\n"
                             "    b = io.BytesIO()\n"
                             "    with zipfile.ZipFile(b, 'w', method) as z:\n"
                             "        for member, text in members:\n"
                             "            z.writestr(member, text)\n"
                             "    put(name, b.getvalue())\n"
                             "archive('zip', [('notes.txt', 'notes ' * 100)])\n"
                             "archive('docx', [('[Content_Types].xml', '<?xml version=\"1.0\"?><Types/>'),\n"
                             "                 ('word/document.xml', '<?xml version=\"1.0\"?><document/>')])\n"
                             "archive('odt', [('mimetype', 'application/vnd.oasis.opendocument.text'),\n"
                             "                ('content.xml', '<?xml version=\"1.0\"?><office/>')], zipfile.ZIP_STORED)\n"
                             "d = b'compressed ' * 50\n"
                             "put('gz', gzip.compress(d))\n"
                             "put('bz2', bz2.compress(d))\n"
                             "put('xz', lzma.compress(d))\n",
                             {"zip", "docx", "odt", "gz", "bz2", "xz"});
    const char* MadeKinds[] = {"ZIP archive", "Office Open XML document (ZIP)", "OpenDocument document (ZIP)",
                               "gzip compressed data", "bzip2 compressed data", "xz compressed data"};
    for (size_t I = 0; I < Made.size(); ++I)
        S.push_back({MadeKinds[I], Made[I]});
    // 7-Zip and RAR: the signature headers (no tool for either is at hand).
    std::vector<uint8_t> SevenZip = Of(std::string("7z\xBC\xAF\x27\x1C\x00\x04", 8));
    SevenZip.resize(64, 0x11);
    S.push_back({"7-Zip archive", SevenZip});
    std::vector<uint8_t> Rar = Of(std::string("Rar!\x1A\x07\x00\xCF\x90\x73\x00\x00\x0D\x00", 14));
    Rar.resize(64, 0);
    S.push_back({"RAR archive", Rar});
    // An OLE compound document's header: signature, version 3, little-endian, 512-byte sectors.
    std::vector<uint8_t> Ole(1536, 0);
    const uint8_t OleHeader[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::copy(std::begin(OleHeader), std::end(OleHeader), Ole.begin());
    Ole[24] = 0x3E, Ole[26] = 0x03, Ole[28] = 0xFE, Ole[29] = 0xFF, Ole[30] = 0x09, Ole[32] = 0x06;
    S.push_back({"OLE compound document", Ole});
    S.push_back({"ELF executable", ReadAll("/bin/true")});
    S.push_back({"XML document", Of("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<notes><note>Grüße</note></notes>\n")});
    S.push_back({"HTML document", Of("<!DOCTYPE html>\n<html><head><title>Notes</title></head>"
                                     "<body><p>Some notes.</p></body></html>\n")});
    S.push_back({"ASCII text", Of("Plain ASCII text, a line or two of it.\nThe second line.\n")});
    S.push_back({"UTF-8 text", Of(Text)});
    return S;
}
