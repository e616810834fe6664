// How veltrane-cli obtains a password: from a file, or typed at the terminal without echo.
#pragma once

#include <string>

// The file's bytes up to its first line ending ("\n" or "\r\n"). Raises EFOpenError.
std::string ReadPasswordFile(const std::string& Path);

// Prompts on the terminal with echo off; false when the terminal is gone (end of input).
bool PromptPassword(const char* Prompt, std::string& Password);

// Characters of a UTF-8 text, as the window's edits count them.
size_t CharacterCount(const std::string& Text);
