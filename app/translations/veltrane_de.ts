<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>AgeDialogs</name>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>--encrypt and --decrypt cannot be given together</source>
        <translation>--encrypt und --decrypt können nicht zusammen angegeben werden</translation>
    </message>
    <message>
        <source>--upgrade and %1 cannot be given together</source>
        <translation>--upgrade und %1 können nicht zusammen angegeben werden</translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos;</source>
        <translation>unbekannte Option „%1“</translation>
    </message>
    <message>
        <source>--upgrade needs at least one FILE</source>
        <translation>--upgrade braucht mindestens eine DATEI</translation>
    </message>
    <message>
        <source>--encrypt needs at least one FILE</source>
        <translation>--encrypt braucht mindestens eine DATEI</translation>
    </message>
    <message>
        <source>--decrypt needs at least one FILE</source>
        <translation>--decrypt braucht mindestens eine DATEI</translation>
    </message>
    <message>
        <source>Usage: veltrane [FILE]
  or:  veltrane [--encrypt | --decrypt] FILE...
  or:  veltrane --upgrade FILE.vlq...

Opens the Veltrane window, which encrypts one file at a time into a .vlq file
and decrypts it back. With one FILE, selects it once the window shows: a .vlq
file or an age file as the file to decrypt, any other file as the file to
encrypt; the save dialog then asks for the file to write. An age file is
decrypted with its passphrase, asked in a dialog of its own.

With several FILEs (as a file manager gives them), asks for one password and
writes each beside its source: NAME.vlq from NAME, NAME from NAME.vlq or
NAME.age. An existing file is replaced only when you say so.

Options:
  --encrypt      encrypt every FILE into FILE.vlq, whatever its name
  --decrypt      decrypt every FILE, each of which must end in .vlq or .age
  --upgrade      upgrade every FILE.vlq to FILE.age beside it: asks the .vlq
                 password and a new passphrase, checks each new file before
                 it counts, and removes a .vlq only when asked to
  -h, --help     show this help and exit
  --version      show the version and exit

Qt&apos;s own options (-platform, -display, -style, ...) are taken as well.
veltrane-cli does the same jobs from the command line.
</source>
        <translation>Aufruf: veltrane [DATEI]
  oder:  veltrane [--encrypt | --decrypt] DATEI...
  oder:  veltrane --upgrade DATEI.vlq...

Öffnet das Veltrane-Fenster, das jeweils eine Datei in eine .vlq-Datei
verschlüsselt und wieder entschlüsselt. Mit einer DATEI wird diese gewählt,
sobald das Fenster erscheint: eine .vlq-Datei oder eine age-Datei als zu
entschlüsselnde Datei, jede andere Datei als zu verschlüsselnde Datei; der
Speichern-Dialog fragt dann nach der zu schreibenden Datei. Eine age-Datei
wird mit ihrer Passphrase entschlüsselt, die ein eigener Dialog abfragt.

Mit mehreren DATEIEN (wie ein Dateimanager sie übergibt) wird einmal nach dem
Passwort gefragt und jede neben ihre Quelle geschrieben: NAME.vlq aus NAME,
NAME aus NAME.vlq oder NAME.age. Eine vorhandene Datei wird nur ersetzt, wenn
Sie es bestätigen.

Optionen:
  --encrypt      jede DATEI in DATEI.vlq verschlüsseln, gleich wie sie heißt
  --decrypt      jede DATEI entschlüsseln; jede muss auf .vlq oder .age enden
  --upgrade      jede DATEI.vlq zu DATEI.age daneben umwandeln: fragt nach dem
                 .vlq-Passwort und einer neuen Passphrase, prüft jede neue
                 Datei, bevor sie zählt, und entfernt eine .vlq nur auf Wunsch
  -h, --help     diese Hilfe anzeigen und beenden
  --version      die Version anzeigen und beenden

Qts eigene Optionen (-platform, -display, -style, ...) werden ebenfalls
angenommen. veltrane-cli erledigt dieselben Aufgaben auf der Kommandozeile.
</translation>
    </message>
    <message>
        <source>Try &apos;veltrane --help&apos; for more information.</source>
        <translation>Weitere Informationen mit „veltrane --help“.</translation>
    </message>
</context>
<context>
    <name>Dialogs</name>
    <message>
        <source>An unknown error occurred</source>
        <translation>Ein unbekannter Fehler ist aufgetreten</translation>
    </message>
</context>
<context>
    <name>RunSummary</name>
    <message>
        <source>%1 is a folder; select the files in it</source>
        <translation>%1 ist ein Ordner; wählen Sie die Dateien darin aus</translation>
    </message>
    <message>
        <source>%1 does not end in .vlq; not upgraded</source>
        <translation>%1 endet nicht auf .vlq; nicht umgewandelt</translation>
    </message>
    <message>
        <source>%1 does not end in .vlq or .age; select its output with Select Decryption File</source>
        <translation>%1 endet nicht auf .vlq oder .age; wählen Sie die Ausgabe mit „Entschlüsselungsdatei wählen“</translation>
    </message>
    <message>
        <source>%1 would be written over %2, which is also in this run</source>
        <translation>%1 würde %2 überschreiben, die ebenfalls in diesem Durchlauf ist</translation>
    </message>
    <message>
        <source>%1 would be made twice; %2 is left out</source>
        <translation>%1 würde zweimal erstellt; %2 wird ausgelassen</translation>
    </message>
    <message>
        <source>%1 would be made from both %2 and %3; %3 is left out</source>
        <translation>%1 würde sowohl aus %2 als auch aus %3 erstellt; %3 wird ausgelassen</translation>
    </message>
    <message>
        <source>%1; veltrane-cli upgrade --force upgrades it anyway</source>
        <translation>%1; veltrane-cli upgrade --force wandelt sie trotzdem um</translation>
    </message>
    <message numerus="yes">
        <source>%1 of %n files upgraded.</source>
        <translation>
            <numerusform>%1 von %n Datei umgewandelt.</numerusform>
            <numerusform>%1 von %n Dateien umgewandelt.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 of %n files written.</source>
        <translation>
            <numerusform>%1 von %n Datei geschrieben.</numerusform>
            <numerusform>%1 von %n Dateien geschrieben.</numerusform>
        </translation>
    </message>
    <message>
        <source>The files written in %1 could not be synced, so they may not survive a crash</source>
        <translation>Die in %1 geschriebenen Dateien konnten nicht synchronisiert werden und überstehen einen Absturz daher möglicherweise nicht</translation>
    </message>
    <message>
        <source>Written:</source>
        <translation>Geschrieben:</translation>
    </message>
    <message>
        <source>Upgraded, each checked:</source>
        <translation>Umgewandelt, jeweils geprüft:</translation>
    </message>
    <message>
        <source>Upgraded, each checked, and its .vlq removed:</source>
        <translation>Umgewandelt, jeweils geprüft, und die .vlq entfernt:</translation>
    </message>
    <message>
        <source>Not upgraded:</source>
        <translation>Nicht umgewandelt:</translation>
    </message>
    <message>
        <source>Not written:</source>
        <translation>Nicht geschrieben:</translation>
    </message>
    <message>
        <source>Skipped, as they exist already:</source>
        <translation>Übersprungen, da bereits vorhanden:</translation>
    </message>
    <message>
        <source>Cancelled before:</source>
        <translation>Vorher abgebrochen:</translation>
    </message>
    <message>
        <source>Not started:</source>
        <translation>Nicht begonnen:</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>You must select file first !!</source>
        <translation>Bitte zuerst eine Datei wählen!</translation>
    </message>
    <message>
        <source>All Files ( *.* )|*.*</source>
        <translation>Alle Dateien ( *.* )|*.*</translation>
    </message>
    <message>
        <source>Encrypted File ( *.vlq )|*.vlq</source>
        <translation>Verschlüsselte Datei ( *.vlq )|*.vlq</translation>
    </message>
    <message>
        <source>Encrypted File ( *.vlq )|*.vlq|Age File ( *.age )|*.age</source>
        <translation>Verschlüsselte Datei ( *.vlq )|*.vlq|age-Datei ( *.age )|*.age</translation>
    </message>
    <message>
        <source>Encryption Finished</source>
        <translation>Verschlüsselung abgeschlossen</translation>
    </message>
    <message>
        <source>Decryption Finished</source>
        <translation>Entschlüsselung abgeschlossen</translation>
    </message>
    <message>
        <source>Select the file to encrypt and the encrypted file to write</source>
        <translation>Die zu verschlüsselnde Datei und die zu schreibende verschlüsselte Datei wählen</translation>
    </message>
    <message>
        <source>Select the encrypted file to decrypt and the file to write</source>
        <translation>Die zu entschlüsselnde Datei und die zu schreibende Datei wählen</translation>
    </message>
    <message>
        <source>Encrypt</source>
        <translation>Verschlüsseln</translation>
    </message>
    <message>
        <source>Decrypt</source>
        <translation>Entschlüsseln</translation>
    </message>
    <message>
        <source>Enter the password</source>
        <translation>Passwort eingeben</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>About Veltrane</source>
        <translation>Über Veltrane</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>S&amp;elect  Encryption File...</source>
        <translation>&amp;Verschlüsselungsdatei wählen...</translation>
    </message>
    <message>
        <source>S&amp;elect  Decryption File...</source>
        <translation>&amp;Entschlüsselungsdatei wählen...</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Command</source>
        <translation>&amp;Befehl</translation>
    </message>
    <message>
        <source>&amp;Enter Password...</source>
        <translation>&amp;Passwort eingeben...</translation>
    </message>
    <message>
        <source>E&amp;ncrypt</source>
        <translation>&amp;Verschlüsseln</translation>
    </message>
    <message>
        <source>De&amp;crypt</source>
        <translation>&amp;Entschlüsseln</translation>
    </message>
    <message>
        <source>&amp;Options...</source>
        <translation>&amp;Optionen...</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;About...</source>
        <translation>&amp;Über...</translation>
    </message>
    <message>
        <source>No file was written: the password dialog was closed without a password.</source>
        <translation>Es wurde keine Datei geschrieben: Der Passwortdialog wurde ohne Passwort geschlossen.</translation>
    </message>
    <message>
        <source>%1 exists already. Replace it with the file made from %2?</source>
        <translation>%1 ist bereits vorhanden. Durch die aus %2 erstellte Datei ersetzen?</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Ersetzen</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Überspringen</translation>
    </message>
    <message>
        <source>Do the same for the other files that exist</source>
        <translation>Für die anderen vorhandenen Dateien ebenso verfahren</translation>
    </message>
    <message>
        <source>Encrypt %1 into %2</source>
        <translation>%1 in %2 verschlüsseln</translation>
    </message>
    <message>
        <source>Encrypt: select the file to encrypt first</source>
        <translation>Verschlüsseln: zuerst die zu verschlüsselnde Datei wählen</translation>
    </message>
    <message>
        <source>Encrypt %1: select the encrypted file to write first</source>
        <translation>%1 verschlüsseln: zuerst die zu schreibende verschlüsselte Datei wählen</translation>
    </message>
    <message>
        <source>Decrypt %1 into %2</source>
        <translation>%1 in %2 entschlüsseln</translation>
    </message>
    <message>
        <source>Decrypt: select the encrypted file to decrypt first</source>
        <translation>Entschlüsseln: zuerst die zu entschlüsselnde Datei wählen</translation>
    </message>
    <message>
        <source>Decrypt %1: select the file to write first</source>
        <translation>%1 entschlüsseln: zuerst die zu schreibende Datei wählen</translation>
    </message>
    <message>
        <source>No password has been entered. Encrypt with the empty password? Anyone can decrypt the result.</source>
        <translation>Es wurde kein Passwort eingegeben. Mit dem leeren Passwort verschlüsseln? Dann kann jeder das Ergebnis entschlüsseln.</translation>
    </message>
    <message>
        <source>No password has been entered. Decrypt with the empty password? The result is right only if the file was encrypted with the empty password.</source>
        <translation>Es wurde kein Passwort eingegeben. Mit dem leeren Passwort entschlüsseln? Das Ergebnis ist nur richtig, wenn die Datei mit dem leeren Passwort verschlüsselt wurde.</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Ja</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nein</translation>
    </message>
    <message>
        <source>%1 is an age file for age keys; the window opens age files for passphrases. veltrane-cli decrypt -i IDENTITY-FILE opens it</source>
        <translation>%1 ist eine age-Datei für age-Schlüssel; das Fenster öffnet age-Dateien mit Passphrase. veltrane-cli decrypt -i IDENTITÄTSDATEI öffnet sie</translation>
    </message>
    <message>
        <source>Enter the passphrase of %1:</source>
        <translation>Passphrase von %1 eingeben:</translation>
    </message>
    <message>
        <source>Enter the passphrase of the %1 age files:</source>
        <translation>Passphrase der %1 age-Dateien eingeben:</translation>
    </message>
    <message>
        <source>No file was written: the passphrase dialog was closed without a passphrase.</source>
        <translation>Es wurde keine Datei geschrieben: Der Passphrase-Dialog wurde ohne Passphrase geschlossen.</translation>
    </message>
</context>
<context>
    <name>TForm2</name>
    <message>
        <source>Options</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <source>IDEA Encryption</source>
        <translation>IDEA-Verschlüsselung</translation>
    </message>
    <message>
        <source>Blowfish Encryption</source>
        <translation>Blowfish-Verschlüsselung</translation>
    </message>
    <message>
        <source>RC5 Encryption</source>
        <translation>RC5-Verschlüsselung</translation>
    </message>
    <message>
        <source>RC6 Encryption</source>
        <translation>RC6-Verschlüsselung</translation>
    </message>
    <message>
        <source>Compress/Decompress</source>
        <translation>Komprimierung</translation>
    </message>
    <message>
        <source>EXTRA Encryption</source>
        <translation>EXTRA-Verschlüsselung</translation>
    </message>
    <message>
        <source>Save As Default</source>
        <translation>Als Standard speichern</translation>
    </message>
</context>
<context>
    <name>TForm4</name>
    <message>
        <source>Key :</source>
        <translation>Schlüssel :</translation>
    </message>
    <message>
        <source>Enter :</source>
        <translation>Eingabe :</translation>
    </message>
    <message>
        <source>Confirm :</source>
        <translation>Bestätigung :</translation>
    </message>
    <message>
        <source>Enter</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Clear both entries</source>
        <translation>Beide Eingaben löschen</translation>
    </message>
    <message>
        <source>Passwod mismatch</source>
        <translation>Passwörter stimmen nicht überein</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>Confirm password</source>
        <translation>Passwort bestätigen</translation>
    </message>
</context>
<context>
    <name>TForm5</name>
    <message>
        <source>The page about Veltrane was not found (%1)</source>
        <translation>Die Seite über Veltrane wurde nicht gefunden (%1)</translation>
    </message>
    <message>
        <source>About Box</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Open the maker&apos;s page (%1)</source>
        <translation>Die Seite der Entwickler öffnen (%1)</translation>
    </message>
</context>
<context>
    <name>TForm6</name>
    <message>
        <source>Processing ...</source>
        <translation>Verarbeitung ...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Cancelling ...</source>
        <translation>Wird abgebrochen ...</translation>
    </message>
    <message>
        <source>File %1 of %2: %3</source>
        <translation>Datei %1 von %2: %3</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
</context>
<context>
    <name>TPassphraseDialog</name>
    <message>
        <source>Passphrase</source>
        <translation>Passphrase</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>TUpgradeDialog</name>
    <message>
        <source>The .vlq file is decrypted with its password and sealed into an age file beside it (NAME.vlq becomes NAME.age) for the new passphrase. Each new file is read back and checked before it counts as upgraded.</source>
        <translation>Die .vlq-Datei wird mit ihrem Passwort entschlüsselt und für die neue Passphrase in eine age-Datei daneben verschlüsselt (aus NAME.vlq wird NAME.age). Jede neue Datei wird zurückgelesen und geprüft, bevor sie als umgewandelt gilt.</translation>
    </message>
    <message>
        <source>Each of the %1 .vlq files is decrypted with its password and sealed into an age file beside it (NAME.vlq becomes NAME.age) for the new passphrase. Each new file is read back and checked before it counts as upgraded.</source>
        <translation>Jede der %1 .vlq-Dateien wird mit ihrem Passwort entschlüsselt und für die neue Passphrase in eine age-Datei daneben verschlüsselt (aus NAME.vlq wird NAME.age). Jede neue Datei wird zurückgelesen und geprüft, bevor sie als umgewandelt gilt.</translation>
    </message>
    <message>
        <source>&amp;Password of the .vlq file:</source>
        <translation>&amp;Passwort der .vlq-Datei:</translation>
    </message>
    <message>
        <source>&amp;Password of the .vlq files:</source>
        <translation>&amp;Passwort der .vlq-Dateien:</translation>
    </message>
    <message>
        <source>&amp;New passphrase:</source>
        <translation>&amp;Neue Passphrase:</translation>
    </message>
    <message>
        <source>C&amp;onfirm new passphrase:</source>
        <translation>Neue Passphrase &amp;bestätigen:</translation>
    </message>
    <message>
        <source>Password of the .vlq file</source>
        <translation>Passwort der .vlq-Datei</translation>
    </message>
    <message>
        <source>Password of the .vlq files</source>
        <translation>Passwort der .vlq-Dateien</translation>
    </message>
    <message>
        <source>New passphrase</source>
        <translation>Neue Passphrase</translation>
    </message>
    <message>
        <source>Confirm new passphrase</source>
        <translation>Neue Passphrase bestätigen</translation>
    </message>
    <message>
        <source>The new passphrases do not match.</source>
        <translation>Die neuen Passphrasen stimmen nicht überein.</translation>
    </message>
    <message>
        <source>&amp;Remove each .vlq once its .age is verified</source>
        <translation>Jede .vlq &amp;entfernen, sobald ihre .age geprüft ist</translation>
    </message>
    <message>
        <source>&amp;Upgrade</source>
        <translation>&amp;Umwandeln</translation>
    </message>
</context>
<context>
    <name>TkorUrl</name>
    <message>
        <source>Couldn&apos;t launch default browser</source>
        <translation>Der Standardbrowser konnte nicht gestartet werden</translation>
    </message>
</context>
</TS>
