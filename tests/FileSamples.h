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

// One sample: the expected name and the bytes to be named. Kind is a bare pointer, so it must
// point to text that outlives the sample; FileSamples uses string literals for it.
struct TFileSample {
    const char* Kind;  // what KindOfStart names it
    std::vector<uint8_t> Bytes;
};

namespace FileSamplesDetail {

// Copies the string's whole length, zero bytes included. A plain literal is turned into a
// std::string first and that stops at its first zero byte, so data containing zeros has to come as
// a std::string built with an explicit length, or as a list of byte values.
inline std::vector<uint8_t> Of(const std::string& S) { return {S.begin(), S.end()}; }

// The CRC-32 that PNG uses, worked bit by bit without a table, over the bytes from From up to but
// not including To. To must not exceed Data.size(). An empty range gives 0, as the starting value
// of all ones is inverted at the end.
inline uint32_t Crc32(const std::vector<uint8_t>& Data, size_t From, size_t To)
{
    uint32_t C = 0xFFFFFFFF;
    for (size_t I = From; I < To; ++I) {
        C ^= Data[I];
        // 0u - (C & 1) is all ones when the lowest bit is set and 0 otherwise, so the polynomial
        // is applied only for a set bit, without a branch. C = 1 becomes 0xEDB88320, while C = 2
        // simply becomes 1.
        for (int K = 0; K < 8; ++K)
            C = (C >> 1) ^ (0xEDB88320u & (0u - (C & 1)));
    }
    return ~C;
}

// Appends one chunk to Png: length, type, data, CRC. Type must have four characters, because the
// length written counts the data alone and a reader takes the type's size as fixed.
inline void PngChunk(std::vector<uint8_t>& Png, const std::string& Type, const std::vector<uint8_t>& Data)
{
    // PNG numbers are big-endian, so the highest byte goes first: the 13 data bytes of IHDR give
    // 0, 0, 0, 13. The cast keeps the low eight bits of each shifted value.
    for (int S = 24; S >= 0; S -= 8)
        Png.push_back(static_cast<uint8_t>(Data.size() >> S));
    // Taken after the length is written, since the CRC covers the type and the data but not the
    // length.
    const size_t Start = Png.size();
    Png.insert(Png.end(), Type.begin(), Type.end());
    Png.insert(Png.end(), Data.begin(), Data.end());
    // Must be computed before its own four bytes are appended: Png.size() is still the end of the
    // data here.
    const uint32_t Crc = Crc32(Png, Start, Png.size());
    for (int S = 24; S >= 0; S -= 8)
        Png.push_back(static_cast<uint8_t>(Crc >> S));
}

// Reads the raw bytes; stream buffer iterators skip no white space, and binary mode keeps line
// ends as they are. A file that cannot be opened gives an empty vector, not an exception.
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
        // The enclosing block closes the file, and so flushes the program to disk, before python3
        // is started on it.
        std::ofstream Out(Dir / "make.py", std::ios::trunc);
        Out << Program;
    }
    // Changing into Dir first lets the program open its files by bare name and still leave them
    // where ReadAll looks. The quotes keep a path with spaces in one piece; Dir itself must not
    // contain a single quote.
    const std::string Line = "cd '" + Dir.string() + "' && python3 make.py";
    // A failed run is reported together with the program's text, but the function goes on: a file
    // that does not exist is then read as an empty vector.
    EXPECT_EQ(std::system(Line.c_str()), 0) << Program;
    std::vector<std::vector<uint8_t>> Made;
    for (const auto& Name : Names)
        Made.push_back(ReadAll(Dir / Name));
    // Made[I] holds the file called Names[I], and there is an entry for every name even when its
    // file is absent. The tables of kinds in FileSamples rely on this order.
    return Made;
}

}  // namespace FileSamplesDetail

// The samples; Dir is a scratch folder for the ones Python makes.
inline std::vector<TFileSample> FileSamples(const std::filesystem::path& Dir)
{
    using namespace FileSamplesDetail;
    std::vector<TFileSample> S;
    // The umlauts, the euro sign and the dash take several bytes each in UTF-8; they are what sets
    // this sample apart from the ones expected to be ASCII text.
    const std::string Text = "A few lines of plain text, long enough to be taken for text.\n"
                             "Grüße aus Köln, 20 € — and some more.\n";
    // This literal contains no zero byte, so Of receives all of it. The line after the version is
    // a PDF comment of bytes above 0x7F, which marks the file as binary.
    S.push_back({"PDF document", Of("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\n"
                                    "endobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n")});
    // The eight signature bytes come before any chunk and have no length or CRC of their own. The
    // escape \x89 ends at the P, which is not a hexadecimal digit.
    std::vector<uint8_t> Png = Of("\x89PNG\r\n\x1A\n");
    // The order of the three calls matters: PNG wants IHDR as the first chunk and IEND as the
    // last.
    PngChunk(Png, "IHDR", {0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0});
    PngChunk(Png, "IDAT", {0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00});
    // A chunk without data still takes 12 bytes: a length of 0, the type, and a CRC over just the
    // four type letters.
    PngChunk(Png, "IEND", {});
    S.push_back({"PNG image", Png});
    // Given as byte values rather than through Of, because a plain string literal would end at the
    // first zero byte.
    S.push_back({"JPEG image", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01, 0x01, 0x00,
                                0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0xFF, 0xD9}});
    S.push_back({"GIF image", {'G',  'I',  'F',  '8',  '9',  'a',  1,    0,    1,    0,    0x80, 0,
                               0,    0xFF, 0xFF, 0xFF, 0,    0,    0,    0x2C, 0,    0,    0,    0,
                               1,    0,    1,    0,    0,    2,    2,    0x44, 1,    0,    0x3B}});
    // One run makes all six files. The three ZIP archives differ by their members: docx opens with
    // [Content_Types].xml and odt with mimetype. The odt members are stored, not deflated, so the
    // media type stands in the file as readable text.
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
    // Paired by position with the names passed to Python above: zip, docx, odt, gz, bz2, xz. The
    // loop below runs to Made.size(), so a further file needs its kind added here at the same
    // place.
    const char* MadeKinds[] = {"ZIP archive", "Office Open XML document (ZIP)", "OpenDocument document (ZIP)",
                               "gzip compressed data", "bzip2 compressed data", "xz compressed data"};
    for (size_t I = 0; I < Made.size(); ++I)
        S.push_back({MadeKinds[I], Made[I]});
    // 7-Zip and RAR: the signature headers (no tool for either is at hand).
    std::vector<uint8_t> SevenZip = Of(std::string("7z\xBC\xAF\x27\x1C\x00\x04", 8));
    // The literal supplies 8 bytes, its given length keeping the zero at index 6; the other 56 are
    // filler, not a real archive's header fields.
    SevenZip.resize(64, 0x11);
    S.push_back({"7-Zip archive", SevenZip});
    // The length 14 has to be stated: the first zero is at index 6, so without it only six bytes
    // would be left.
    std::vector<uint8_t> Rar = Of(std::string("Rar!\x1A\x07\x00\xCF\x90\x73\x00\x00\x0D\x00", 14));
    Rar.resize(64, 0);
    S.push_back({"RAR archive", Rar});
    // An OLE compound document's header: signature, version 3, little-endian, 512-byte sectors.
    std::vector<uint8_t> Ole(1536, 0);
    // Overwrites the start of the 1536 zero bytes, which make three sectors of 512.
    const uint8_t OleHeader[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::copy(std::begin(OleHeader), std::end(OleHeader), Ole.begin());
    // These fields are two bytes wide with the low byte first, so the zero high bytes can stay as
    // they are; only the byte order mark at 28 needs both. Bytes 30 and 32 hold sizes as powers of
    // two: 1 << 9 is the 512-byte sector, 1 << 6 a 64-byte mini sector.
    Ole[24] = 0x3E, Ole[26] = 0x03, Ole[28] = 0xFE, Ole[29] = 0xFF, Ole[30] = 0x09, Ole[32] = 0x06;
    S.push_back({"OLE compound document", Ole});
    // Borrowed from the system the test runs on, which must have an ELF program at this path.
    S.push_back({"ELF executable", ReadAll("/bin/true")});
    // This is valid UTF-8 text too, so the sample expects the more specific name to win over the
    // plain text kind.
    S.push_back({"XML document", Of("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<notes><note>Grüße</note></notes>\n")});
    // Likewise pure ASCII, yet expected to be named by its markup.
    S.push_back({"HTML document", Of("<!DOCTYPE html>\n<html><head><title>Notes</title></head>"
                                     "<body><p>Some notes.</p></body></html>\n")});
    S.push_back({"ASCII text", Of("Plain ASCII text, a line or two of it.\nThe second line.\n")});
    S.push_back({"UTF-8 text", Of(Text)});
    // A log with a terminal's colours, and a text shorter than 40 bytes: its padding tells it.
    S.push_back({"ASCII text", Of("\x1B[1;32mok\x1B[0m: 12 files written, none failed, in 0.4 s\n")});
    // 19 bytes with the line end, 21 fewer than the 40 mentioned above.
    S.push_back({"ASCII text", Of("Nineteen bytes: ok\n")});
    // Archives, fonts, catalogs, databases, audio, images and keys: made by Python's standard
    // library where it can, by hand after the formats otherwise; a key ring and a font of the system.
    const auto More = Python(Dir,
                              "import io, struct, tarfile, sqlite3, wave, marshal, importlib.util, lzma, os, zlib\n"
                              "def put(name, data):\n"
                              "    open(name, 'wb').write(data)\n"
                              "def tar(name, fmt):\n"
                              "    b = io.BytesIO()\n"
                              "    with tarfile.open(fileobj=b, mode='w', format=fmt) as t:\n"
                              "        data = b'notes of a trip\\n' * 20\n"
                              "        info = tarfile.TarInfo('photos/notes.txt'); info.size = len(data); info.mtime = 1700000000\n"
                              "        t.addfile(info, io.BytesIO(data))\n"
                              "    put(name, b.getvalue())\n"
                              "tar('tar', tarfile.PAX_FORMAT)\n"
                              "tar('gnutar', tarfile.GNU_FORMAT)\n"
                              "def ar(members):\n"
                              "    out = b'!<arch>\\n'\n"
                              "    for member, data in members:\n"
                              "        out += ('%-16s%-12d%-6d%-6d%-8s%-10d`\\n' % (member, 1700000000, 0, 0, '100644', len(data))).encode()\n"
                              "        out += data + (b'\\n' if len(data) % 2 else b'')\n"
                              "    return out\n"
                              "put('deb', ar([('debian-binary', b'2.0\\n'), ('control.tar.xz', lzma.compress(b'Package: notes\\n')),\n"
                              "               ('data.tar.xz', lzma.compress(b'\\0' * 2048))]))\n"
                              "put('ar', ar([('notes.txt/', b'some notes\\n' * 10)]))\n"
                              "def sfnt(tag, tables):\n"
                              "    n = len(tables); sel = n.bit_length() - 1; rng = 16 << sel\n"
                              "    out = tag + struct.pack('>HHHH', n, rng, sel, n * 16 - rng)\n"
                              "    off = 12 + 16 * n; body = b''\n"
                              "    for t, d in tables:\n"
                              "        out += t + struct.pack('>III', 0, off + len(body), len(d)); body += d + b'\\0' * (-len(d) % 4)\n"
                              "    return out + body\n"
                              "put('otf', sfnt(b'OTTO', [(b'CFF ', b'\\1\\0\\4\\1' + b'\\0' * 60), (b'head', b'\\0\\1\\0\\0' + b'\\0' * 50), (b'name', b'\\0' * 40)]))\n"
                              "def woff(sig, hdr_len):\n"
                              "    tables = struct.pack('>4sIIII', b'head', 0, 54, 54, 0)\n"
                              "    data = b'\\0\\1\\0\\0' + b'\\0' * 50\n"
                              "    length = hdr_len + len(tables) + len(data)\n"
                              "    h = sig + b'\\0\\1\\0\\0' + struct.pack('>IHHIHHIIIII', length, 1, 0, 12 + 16 + 56, 1, 0, 0, 0, 0, 0, 0)\n"
                              "    if hdr_len == 48: h += struct.pack('>I', 0)\n"
                              "    return h[:hdr_len] + tables + data\n"
                              "put('woff', woff(b'wOFF', 44))\n"
                              "put('woff2', woff(b'wOF2', 48))\n"
                              "def mo(pairs):\n"
                              "    keys = b''; vals = b''; ko = []; vo = []\n"
                              "    n = len(pairs); start = 28 + 16 * n\n"
                              "    kstart = start\n"
                              "    for k, v in pairs:\n"
                              "        ko.append((len(k), kstart + len(keys))); keys += k + b'\\0'\n"
                              "    vstart = kstart + len(keys)\n"
                              "    for k, v in pairs:\n"
                              "        vo.append((len(v), vstart + len(vals))); vals += v + b'\\0'\n"
                              "    out = struct.pack('<IIIIIII', 0x950412de, 0, n, 28, 28 + 8 * n, 0, 0)\n"
                              "    for l, o in ko: out += struct.pack('<II', l, o)\n"
                              "    for l, o in vo: out += struct.pack('<II', l, o)\n"
                              "    return out + keys + vals\n"
                              "put('mo', mo([(b'', b'Content-Type: text/plain; charset=UTF-8\\n'), (b'Encrypt', b'Verschl\\xc3\\xbcsseln')]))\n"
                              "put('pyc', importlib.util.MAGIC_NUMBER + b'\\0\\0\\0\\0' + struct.pack('<II', 1700000000, 12) +\n"
                              "    marshal.dumps(compile('notes = [\"a\", \"b\"]\\nprint(notes)\\n', 'notes.py', 'exec')))\n"
                              "if os.path.exists('db'): os.remove('db')\n"
                              "c = sqlite3.connect('db'); c.execute('create table notes (text)'); c.execute(\"insert into notes values ('a note')\"); c.commit(); c.close()\n"
                              "raw = b'compressed? not here: a raw block of notes\\n' * 4\n"
                              "put('zst', b'\\x28\\xB5\\x2F\\xFD' + bytes([0x20, len(raw)]) + struct.pack('<I', (len(raw) << 3) | 1)[:3] + raw)\n"
                              "frame = b'\\xFF\\xFB\\x90\\x64' + b'\\0' * 413\n"
                              "tag = b'TIT2' + struct.pack('>I', 6) + b'\\0\\0' + b'\\3Notes'\n"
                              "put('mp3', b'ID3\\4\\0\\0' + bytes([0, 0, 0, len(tag)]) + tag + frame * 3)\n"
                              "put('frames', frame * 4)\n"
                              "b = io.BytesIO()\n"
                              "with wave.open(b, 'wb') as w:\n"
                              "    w.setnchannels(1); w.setsampwidth(2); w.setframerate(8000); w.writeframes(b'\\0\\1' * 800)\n"
                              "put('wav', b.getvalue())\n"
                              "def tiff():\n"
                              "    w = h = 2; pixels = b'\\x10\\x20\\x30\\x40'\n"
                              "    entries = [(256, 3, 1, w), (257, 3, 1, h), (258, 3, 1, 8), (259, 3, 1, 1), (262, 3, 1, 1),\n"
                              "               (273, 4, 1, 8 + 2 + 12 * 8 + 4), (278, 3, 1, h), (279, 4, 1, len(pixels))]\n"
                              "    out = b'II*\\0' + struct.pack('<I', 8) + struct.pack('<H', len(entries))\n"
                              "    for tag_, typ, count, value in entries:\n"
                              "        out += struct.pack('<HHI', tag_, typ, count) + (struct.pack('<HH', value, 0) if typ == 3 else struct.pack('<I', value))\n"
                              "    return out + struct.pack('<I', 0) + pixels\n"
                              "put('tif', tiff())\n"
                              "def bmp():\n"
                              "    w = h = 2; row = b'\\0\\0\\xff\\xff\\xff\\xff\\0\\0'; pixels = row * h\n"
                              "    return b'BM' + struct.pack('<IHHI', 54 + len(pixels), 0, 0, 54) + struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0) + pixels\n"
                              "put('bmp', bmp())\n"
                              "def ico(image):\n"
                              "    return struct.pack('<HHH', 0, 1, 1) + struct.pack('<BBBBHHII', 16, 16, 0, 0, 1, 32, len(image), 22) + image\n"
                              "put('ico', ico(bmp()[14:]))\n"
                              "put('kbx', struct.pack('>IBBH', 32, 1, 1, 2) + b'KBXf' + struct.pack('>IIII', 0, 1700000000, 1700000000, 0))\n"
                              "put('ogg', b'OggS\\0\\2' + b'\\0' * 8 + struct.pack('<III', 0x1234, 0, 0) + b'\\1\\x1e' + b'\\1vorbis' + struct.pack('<IBIiii', 0, 1, 44100, 0, 128000, 0) + b'\\xb8\\1')\n"
                              "put('flac', b'fLaC\\x80\\0\\0\\x22' + struct.pack('>HH', 4096, 4096) + b'\\0\\0\\0\\0\\0\\0' + bytes([0x0A, 0xC4, 0x42, 0xF0]) + b'\\0' * 20)\n"
                              "put('mp4', struct.pack('>I', 24) + b'ftypisom' + struct.pack('>I', 512) + b'isommp41' + struct.pack('>I', 16) + b'mdat' + b'\\0' * 8)\n"
                              "put('webm', bytes.fromhex('1A45DFA39F4286810142F7810142F2810442F381084282847765626D42878102428581021853806701000000000000'))\n"
                              "put('class', b'\\xCA\\xFE\\xBA\\xBE\\0\\0\\0\\x34\\0\\x0d' + b'\\x0a\\0\\3\\0\\x0a' + b'\\0' * 40)\n"
                              "blk = b'a block of notes that is stored as it is\\n' * 3\n"
                              "put('lz4', b'\\x04\\x22\\x4D\\x18\\x60\\x40\\x82' + struct.pack('<I', len(blk) | 0x80000000) + blk + b'\\0\\0\\0\\0')\n",
                             {"tar", "gnutar", "deb", "ar", "otf", "woff", "woff2", "mo", "pyc", "db", "zst", "mp3",
                              "frames", "wav", "tif", "bmp", "ico", "kbx", "ogg", "flac", "mp4", "webm", "class", "lz4"});
    // Paired by position with the 24 names above, and some kinds occur twice on purpose. tar and
    // gnutar are the same kind in two header formats; mp3 starts with an ID3 tag while frames
    // starts directly with audio frames. deb and ar are both ar archives, but only deb begins with
    // a debian-binary member, so it must get the narrower name.
    const char* MoreKinds[] = {"tar archive", "tar archive", "Debian package", "ar archive", "OpenType font", "WOFF font",
                               "WOFF2 font", "GNU message catalog", "Python byte code", "SQLite database",
                               "Zstandard compressed data", "MP3 audio", "MP3 audio", "WAV audio", "TIFF image",
                               "BMP image", "Windows icon", "GnuPG keybox", "Ogg data", "FLAC audio",
                               "ISO media (MP4, MOV, HEIF)", "Matroska or WebM video", "Java class file",
                               "LZ4 compressed data"};
    // Holds the table to the number of names given to Python. A new file needs its name, its kind
    // and this number changed together, as the assertion counts the table and not the names.
    static_assert(std::size(MoreKinds) == 24);
    // The program computes the offsets in these files from their parts, so a change to one part
    // must keep the sums right. In the TIFF the pixels start at 8 + 2 + 12 * 8 + 4 = 110, just
    // after the header and a directory of eight entries. Each BMP row is 6 bytes of colour padded
    // to 8, giving 54 + 16 = 70 bytes in all, and the icon reuses that image without its first 14
    // bytes, the BMP file header.
    for (size_t I = 0; I < More.size(); ++I)
        S.push_back({MoreKinds[I], More[I]});
    // This and the font below are read from fixed system paths, so both files must be installed;
    // an absent one still adds a sample with its kind, but with no bytes.
    S.push_back({"OpenPGP key", ReadAll("/usr/share/keyrings/debian-archive-keyring.gpg")});
    S.push_back({"TrueType font", ReadAll("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")});
    // 46 samples in all: 4 + 6 + 10 + 24 + 2. Kind is not a unique key, since ASCII text appears
    // three times and tar archive and MP3 audio twice each.
    return S;
}
