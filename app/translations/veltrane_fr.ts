<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr" sourcelanguage="en">
<context>
    <name>AgeDialogs</name>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>--encrypt and --decrypt cannot be given together</source>
        <translation>--encrypt et --decrypt ne peuvent pas être utilisées ensemble</translation>
    </message>
    <message>
        <source>--upgrade and %1 cannot be given together</source>
        <translation>--upgrade et %1 ne peuvent pas être utilisées ensemble</translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos;</source>
        <translation>option inconnue « %1 »</translation>
    </message>
    <message>
        <source>--upgrade needs at least one FILE</source>
        <translation>--upgrade nécessite au moins un FICHIER</translation>
    </message>
    <message>
        <source>--encrypt needs at least one FILE</source>
        <translation>--encrypt nécessite au moins un FICHIER</translation>
    </message>
    <message>
        <source>--decrypt needs at least one FILE</source>
        <translation>--decrypt nécessite au moins un FICHIER</translation>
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
        <translation>Utilisation : veltrane [FICHIER]
       ou : veltrane [--encrypt | --decrypt] FICHIER...
       ou : veltrane --upgrade FICHIER.vlq...

Ouvre la fenêtre de Veltrane, qui chiffre un fichier à la fois dans un fichier
.vlq et le déchiffre ensuite. Avec un seul FICHIER, le sélectionne dès que la
fenêtre s&apos;affiche : un fichier .vlq ou un fichier age comme fichier à
déchiffrer, tout autre fichier comme fichier à chiffrer ; la boîte
d&apos;enregistrement demande ensuite le fichier à écrire. Un fichier age est
déchiffré avec sa phrase secrète, demandée dans une boîte de dialogue dédiée.

Avec plusieurs FICHIERS (tels qu&apos;un gestionnaire de fichiers les transmet),
demande un seul mot de passe et écrit chacun à côté de sa source : NOM.vlq à
partir de NOM, NOM à partir de NOM.vlq ou NOM.age. Un fichier existant n&apos;est
remplacé que si vous le confirmez.

Options :
  --encrypt      chiffrer chaque FICHIER en FICHIER.vlq, quel que soit son nom
  --decrypt      déchiffrer chaque FICHIER, qui doit se terminer par .vlq ou .age
  --upgrade      convertir chaque FICHIER.vlq en FICHIER.age à côté : demande
                 le mot de passe du .vlq et une nouvelle phrase secrète, vérifie
                 chaque nouveau fichier avant de le valider, et ne supprime un
                 .vlq que sur demande
  -h, --help     afficher cette aide et quitter
  --version      afficher la version et quitter

Les options propres à Qt (-platform, -display, -style, ...) sont également
acceptées. veltrane-cli effectue les mêmes tâches en ligne de commande.
</translation>
    </message>
    <message>
        <source>Try &apos;veltrane --help&apos; for more information.</source>
        <translation>Essayez « veltrane --help » pour plus d&apos;informations.</translation>
    </message>
</context>
<context>
    <name>Dialogs</name>
    <message>
        <source>An unknown error occurred</source>
        <translation>Une erreur inconnue s&apos;est produite</translation>
    </message>
</context>
<context>
    <name>RunSummary</name>
    <message>
        <source>%1 is a folder; select the files in it</source>
        <translation>%1 est un dossier ; sélectionnez les fichiers qu&apos;il contient</translation>
    </message>
    <message>
        <source>%1 does not end in .vlq; not upgraded</source>
        <translation>%1 ne se termine pas par .vlq ; non converti</translation>
    </message>
    <message>
        <source>%1 does not end in .vlq or .age; select its output with Select Decryption File</source>
        <translation>%1 ne se termine ni par .vlq ni par .age ; choisissez le fichier de sortie avec « Sélectionner le fichier à déchiffrer »</translation>
    </message>
    <message>
        <source>%1 would be written over %2, which is also in this run</source>
        <translation>%1 écraserait %2, qui fait aussi partie de cette opération</translation>
    </message>
    <message>
        <source>%1 would be made twice; %2 is left out</source>
        <translation>%1 serait créé deux fois ; %2 est ignoré</translation>
    </message>
    <message>
        <source>%1 would be made from both %2 and %3; %3 is left out</source>
        <translation>%1 serait créé à la fois à partir de %2 et de %3 ; %3 est ignoré</translation>
    </message>
    <message>
        <source>%1; veltrane-cli upgrade --force upgrades it anyway</source>
        <translation>%1 ; veltrane-cli upgrade --force le convertit malgré tout</translation>
    </message>
    <message numerus="yes">
        <source>%1 of %n files upgraded.</source>
        <translation>
            <numerusform>%1 fichier sur %n converti.</numerusform>
            <numerusform>%1 fichiers sur %n convertis.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 of %n files written.</source>
        <translation>
            <numerusform>%1 fichier sur %n écrit.</numerusform>
            <numerusform>%1 fichiers sur %n écrits.</numerusform>
        </translation>
    </message>
    <message>
        <source>The files written in %1 could not be synced, so they may not survive a crash</source>
        <translation>Les fichiers écrits dans %1 n&apos;ont pas pu être synchronisés et risquent d&apos;être perdus en cas de plantage</translation>
    </message>
    <message>
        <source>Written:</source>
        <translation>Écrits :</translation>
    </message>
    <message>
        <source>Upgraded, each checked:</source>
        <translation>Convertis, chacun vérifié :</translation>
    </message>
    <message>
        <source>Upgraded, each checked, and its .vlq removed:</source>
        <translation>Convertis, chacun vérifié, et leur .vlq supprimé :</translation>
    </message>
    <message>
        <source>Not upgraded:</source>
        <translation>Non convertis :</translation>
    </message>
    <message>
        <source>Not written:</source>
        <translation>Non écrits :</translation>
    </message>
    <message>
        <source>Skipped, as they exist already:</source>
        <translation>Ignorés, car ils existent déjà :</translation>
    </message>
    <message>
        <source>Cancelled before:</source>
        <translation>Annulés avant le début :</translation>
    </message>
    <message>
        <source>Not started:</source>
        <translation>Non commencés :</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>You must select file first !!</source>
        <translation>Vous devez d&apos;abord sélectionner un fichier !</translation>
    </message>
    <message>
        <source>All Files ( *.* )|*.*</source>
        <translation>Tous les fichiers ( *.* )|*.*</translation>
    </message>
    <message>
        <source>Encrypted File ( *.vlq )|*.vlq</source>
        <translation>Fichier chiffré ( *.vlq )|*.vlq</translation>
    </message>
    <message>
        <source>Encrypted File ( *.vlq )|*.vlq|Age File ( *.age )|*.age</source>
        <translation>Fichier chiffré ( *.vlq )|*.vlq|Fichier age ( *.age )|*.age</translation>
    </message>
    <message>
        <source>Encryption Finished</source>
        <translation>Chiffrement terminé</translation>
    </message>
    <message>
        <source>Decryption Finished</source>
        <translation>Déchiffrement terminé</translation>
    </message>
    <message>
        <source>Select the file to encrypt and the encrypted file to write</source>
        <translation>Sélectionner le fichier à chiffrer et le fichier chiffré à écrire</translation>
    </message>
    <message>
        <source>Select the encrypted file to decrypt and the file to write</source>
        <translation>Sélectionner le fichier chiffré à déchiffrer et le fichier à écrire</translation>
    </message>
    <message>
        <source>Encrypt</source>
        <translation>Chiffrer</translation>
    </message>
    <message>
        <source>Decrypt</source>
        <translation>Déchiffrer</translation>
    </message>
    <message>
        <source>Enter the password</source>
        <translation>Saisir le mot de passe</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>About Veltrane</source>
        <translation>À propos de Veltrane</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Fichier</translation>
    </message>
    <message>
        <source>S&amp;elect  Encryption File...</source>
        <translation>&amp;Sélectionner le fichier à chiffrer...</translation>
    </message>
    <message>
        <source>S&amp;elect  Decryption File...</source>
        <translation>Sélectionner le fichier à &amp;déchiffrer...</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Quitter</translation>
    </message>
    <message>
        <source>&amp;Command</source>
        <translation>&amp;Commande</translation>
    </message>
    <message>
        <source>&amp;Enter Password...</source>
        <translation>Saisir le &amp;mot de passe...</translation>
    </message>
    <message>
        <source>E&amp;ncrypt</source>
        <translation>&amp;Chiffrer</translation>
    </message>
    <message>
        <source>De&amp;crypt</source>
        <translation>&amp;Déchiffrer</translation>
    </message>
    <message>
        <source>&amp;Options...</source>
        <translation>&amp;Options...</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Aide</translation>
    </message>
    <message>
        <source>&amp;About...</source>
        <translation>&amp;À propos...</translation>
    </message>
    <message>
        <source>No file was written: the password dialog was closed without a password.</source>
        <translation>Aucun fichier n&apos;a été écrit : la boîte du mot de passe a été fermée sans mot de passe.</translation>
    </message>
    <message>
        <source>%1 exists already. Replace it with the file made from %2?</source>
        <translation>%1 existe déjà. Le remplacer par le fichier créé à partir de %2 ?</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Remplacer</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Ignorer</translation>
    </message>
    <message>
        <source>Do the same for the other files that exist</source>
        <translation>Faire de même pour les autres fichiers existants</translation>
    </message>
    <message>
        <source>Encrypt %1 into %2</source>
        <translation>Chiffrer %1 dans %2</translation>
    </message>
    <message>
        <source>Encrypt: select the file to encrypt first</source>
        <translation>Chiffrer : sélectionnez d&apos;abord le fichier à chiffrer</translation>
    </message>
    <message>
        <source>Encrypt %1: select the encrypted file to write first</source>
        <translation>Chiffrer %1 : sélectionnez d&apos;abord le fichier chiffré à écrire</translation>
    </message>
    <message>
        <source>Decrypt %1 into %2</source>
        <translation>Déchiffrer %1 dans %2</translation>
    </message>
    <message>
        <source>Decrypt: select the encrypted file to decrypt first</source>
        <translation>Déchiffrer : sélectionnez d&apos;abord le fichier chiffré à déchiffrer</translation>
    </message>
    <message>
        <source>Decrypt %1: select the file to write first</source>
        <translation>Déchiffrer %1 : sélectionnez d&apos;abord le fichier à écrire</translation>
    </message>
    <message>
        <source>No password has been entered. Encrypt with the empty password? Anyone can decrypt the result.</source>
        <translation>Aucun mot de passe n&apos;a été saisi. Chiffrer avec le mot de passe vide ? N&apos;importe qui pourra déchiffrer le résultat.</translation>
    </message>
    <message>
        <source>No password has been entered. Decrypt with the empty password? The result is right only if the file was encrypted with the empty password.</source>
        <translation>Aucun mot de passe n&apos;a été saisi. Déchiffrer avec le mot de passe vide ? Le résultat ne sera correct que si le fichier a été chiffré avec le mot de passe vide.</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Oui</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Non</translation>
    </message>
    <message>
        <source>%1 is an age file for age keys; the window opens age files for passphrases. veltrane-cli decrypt -i IDENTITY-FILE opens it</source>
        <translation>%1 est un fichier age pour clés age ; la fenêtre n&apos;ouvre que les fichiers age à phrase secrète. veltrane-cli decrypt -i FICHIER-IDENTITÉ l&apos;ouvre</translation>
    </message>
    <message>
        <source>Enter the passphrase of %1:</source>
        <translation>Saisissez la phrase secrète de %1 :</translation>
    </message>
    <message>
        <source>Enter the passphrase of the %1 age files:</source>
        <translation>Saisissez la phrase secrète des %1 fichiers age :</translation>
    </message>
    <message>
        <source>No file was written: the passphrase dialog was closed without a passphrase.</source>
        <translation>Aucun fichier n&apos;a été écrit : la boîte de la phrase secrète a été fermée sans phrase secrète.</translation>
    </message>
</context>
<context>
    <name>TForm2</name>
    <message>
        <source>Options</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>IDEA Encryption</source>
        <translation>Chiffrement IDEA</translation>
    </message>
    <message>
        <source>Blowfish Encryption</source>
        <translation>Chiffrement Blowfish</translation>
    </message>
    <message>
        <source>RC5 Encryption</source>
        <translation>Chiffrement RC5</translation>
    </message>
    <message>
        <source>RC6 Encryption</source>
        <translation>Chiffrement RC6</translation>
    </message>
    <message>
        <source>Compress/Decompress</source>
        <translation>Compression</translation>
    </message>
    <message>
        <source>EXTRA Encryption</source>
        <translation>Chiffrement EXTRA</translation>
    </message>
    <message>
        <source>Save As Default</source>
        <translation>Enregistrer par défaut</translation>
    </message>
</context>
<context>
    <name>TForm4</name>
    <message>
        <source>Key :</source>
        <translation>Clé :</translation>
    </message>
    <message>
        <source>Enter :</source>
        <translation>Saisie :</translation>
    </message>
    <message>
        <source>Confirm :</source>
        <translation>Confirmation :</translation>
    </message>
    <message>
        <source>Enter</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Clear both entries</source>
        <translation>Effacer les deux champs</translation>
    </message>
    <message>
        <source>Passwod mismatch</source>
        <translation>Les mots de passe ne correspondent pas</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Mot de passe</translation>
    </message>
    <message>
        <source>Confirm password</source>
        <translation>Confirmer le mot de passe</translation>
    </message>
</context>
<context>
    <name>TForm5</name>
    <message>
        <source>The page about Veltrane was not found (%1)</source>
        <translation>La page sur Veltrane est introuvable (%1)</translation>
    </message>
    <message>
        <source>About Box</source>
        <translation>À propos</translation>
    </message>
    <message>
        <source>Open the maker&apos;s page (%1)</source>
        <translation>Ouvrir la page des auteurs (%1)</translation>
    </message>
</context>
<context>
    <name>TForm6</name>
    <message>
        <source>Processing ...</source>
        <translation>Traitement ...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Cancelling ...</source>
        <translation>Annulation ...</translation>
    </message>
    <message>
        <source>File %1 of %2: %3</source>
        <translation>Fichier %1 sur %2 : %3</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Progression</translation>
    </message>
</context>
<context>
    <name>TPassphraseDialog</name>
    <message>
        <source>Passphrase</source>
        <translation>Phrase secrète</translation>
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
        <translation>Le fichier .vlq est déchiffré avec son mot de passe, puis chiffré pour la nouvelle phrase secrète dans un fichier age placé à côté (NOM.vlq devient NOM.age). Chaque nouveau fichier est relu et vérifié avant d&apos;être considéré comme converti.</translation>
    </message>
    <message>
        <source>Each of the %1 .vlq files is decrypted with its password and sealed into an age file beside it (NAME.vlq becomes NAME.age) for the new passphrase. Each new file is read back and checked before it counts as upgraded.</source>
        <translation>Chacun des %1 fichiers .vlq est déchiffré avec son mot de passe, puis chiffré pour la nouvelle phrase secrète dans un fichier age placé à côté (NOM.vlq devient NOM.age). Chaque nouveau fichier est relu et vérifié avant d&apos;être considéré comme converti.</translation>
    </message>
    <message>
        <source>&amp;Password of the .vlq file:</source>
        <translation>&amp;Mot de passe du fichier .vlq :</translation>
    </message>
    <message>
        <source>&amp;Password of the .vlq files:</source>
        <translation>&amp;Mot de passe des fichiers .vlq :</translation>
    </message>
    <message>
        <source>&amp;New passphrase:</source>
        <translation>&amp;Nouvelle phrase secrète :</translation>
    </message>
    <message>
        <source>C&amp;onfirm new passphrase:</source>
        <translation>&amp;Confirmer la nouvelle phrase secrète :</translation>
    </message>
    <message>
        <source>Password of the .vlq file</source>
        <translation>Mot de passe du fichier .vlq</translation>
    </message>
    <message>
        <source>Password of the .vlq files</source>
        <translation>Mot de passe des fichiers .vlq</translation>
    </message>
    <message>
        <source>New passphrase</source>
        <translation>Nouvelle phrase secrète</translation>
    </message>
    <message>
        <source>Confirm new passphrase</source>
        <translation>Confirmer la nouvelle phrase secrète</translation>
    </message>
    <message>
        <source>The new passphrases do not match.</source>
        <translation>Les nouvelles phrases secrètes ne correspondent pas.</translation>
    </message>
    <message>
        <source>&amp;Remove each .vlq once its .age is verified</source>
        <translation>&amp;Supprimer chaque .vlq une fois son .age vérifié</translation>
    </message>
    <message>
        <source>&amp;Upgrade</source>
        <translation>Con&amp;vertir</translation>
    </message>
</context>
<context>
    <name>TkorUrl</name>
    <message>
        <source>Couldn&apos;t launch default browser</source>
        <translation>Impossible de lancer le navigateur par défaut</translation>
    </message>
</context>
</TS>
