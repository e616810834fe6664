// Whole age files: recognising one, making one for a passphrase or for keys (binary or
// armoured), and opening one with a passphrase or identities.
#pragma once

#include "age/Payload.h"
#include "age/Recipients.h"
#include "platform/Classes.h"

#include <string>
#include <string_view>
#include <vector>

// Whether a file that starts with Head (its first bytes, 64 or more where it has them) is an
// age file, binary or armoured.
bool LooksLikeAge(std::string_view Head);

struct TAgeEncryption {
    // For a passphrase (when Recipients is empty) ...
    std::string_view Passphrase;
    int WorkFactor = AgeDefaultWorkFactor;
    // ... or for these keys.
    std::vector<TX25519Recipient> Recipients;
    bool Armor = false;
};

// Makes an age file of In, to its end, on Out.
void AgeEncrypt(TStream& In, TStream& Out, const TAgeEncryption& How, const TAgeProgress& Progress = nullptr);

struct TAgeDecryption {
    // With identities when there are any, else with the passphrase.
    std::string_view Passphrase;
    std::vector<const TX25519Identity*> Identities;
    int MaxWorkFactor = AgeMaxWorkFactor;
};

// Opens the age file In (binary or armoured) onto Out, writing only authenticated bytes; raises
// EAgeError saying what is wrong. Returns the bytes written.
int64_t AgeDecrypt(TStream& In, TStream& Out, const TAgeDecryption& How, const TAgeProgress& Progress = nullptr);

// Whether the age file In is for a passphrase (else for age keys); reads its header only. Raises
// EAgeError for a damaged header, or one for neither, saying which.
bool AgeFileIsForPassphrase(TStream& In);
