// The messages of both programs in the user's language: gettext catalogues of the "veltrane"
// domain, chosen by LANGUAGE, LC_ALL, LC_MESSAGES and LANG. Without a catalogue, or in the C
// locale, every text is its English self, byte for byte.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

// Marks a text that is translated where it is used, not where it is written down.
constexpr const char* TrNoop(const char* English) { return English; }

// English in the user's language.
const char* Tr(const char* English);

// English in the user's language with %1 to %9 replaced by Args, in any order the translation
// puts them.
std::string Tr(const char* English, std::initializer_list<std::string_view> Args);

// One of two texts by the count N, in the user's language (languages differ in how many forms
// they have and which counts take which); %1 to %9 replaced by Args.
std::string TrCount(const char* One, const char* Many, uint64_t N, std::initializer_list<std::string_view> Args);

// Replaces %1 to %9 in Text by Args; "%%" stays "%%", a number without an argument stays.
std::string Substitute(std::string_view Text, std::initializer_list<std::string_view> Args);

// Takes the language from the environment and finds the catalogues where they are installed as
// seen from the program's folder, or in a build tree (share/locale of the build folder). Only the
// messages and the character set follow the locale: numbers stay as scripts expect them.
void UseMessageCatalogues();

// The same for a program whose toolkit chose the language itself: the messages follow Language
// (a catalogue's name, "de", "pt_BR"; empty for English), and come in UTF-8 whatever the locale's
// character set.
void UseMessageCatalogues(const std::string& Language);

// The folder of the running program (from /proc/self/exe); empty when it cannot be read.
std::string ProgramFolder();
