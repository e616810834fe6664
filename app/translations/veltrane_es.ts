<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es" sourcelanguage="en">
<context>
    <name>AgeDialogs</name>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>--encrypt and --decrypt cannot be given together</source>
        <translation>--encrypt y --decrypt no se pueden usar a la vez</translation>
    </message>
    <message>
        <source>--upgrade and %1 cannot be given together</source>
        <translation>--upgrade y %1 no se pueden usar a la vez</translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos;</source>
        <translation>opción desconocida «%1»</translation>
    </message>
    <message>
        <source>--upgrade needs at least one FILE</source>
        <translation>--upgrade necesita al menos un ARCHIVO</translation>
    </message>
    <message>
        <source>--encrypt needs at least one FILE</source>
        <translation>--encrypt necesita al menos un ARCHIVO</translation>
    </message>
    <message>
        <source>--decrypt needs at least one FILE</source>
        <translation>--decrypt necesita al menos un ARCHIVO</translation>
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
        <translation>Uso: veltrane [ARCHIVO]
  o:  veltrane [--encrypt | --decrypt] ARCHIVO...
  o:  veltrane --upgrade ARCHIVO.vlq...

Abre la ventana de Veltrane, que cifra un archivo cada vez en un archivo .vlq
y lo descifra después. Con un ARCHIVO, lo selecciona en cuanto se muestra la
ventana: un archivo .vlq o un archivo age como archivo para descifrar, y
cualquier otro como archivo para cifrar; después, el diálogo de guardado pide
el archivo que se va a escribir. Un archivo age se descifra con su frase de
contraseña, que se pide en un diálogo propio.

Con varios ARCHIVOS (como los pasa un gestor de archivos), pide una sola
contraseña y escribe cada uno junto a su origen: NOMBRE.vlq a partir de
NOMBRE, NOMBRE a partir de NOMBRE.vlq o NOMBRE.age. Un archivo existente solo
se reemplaza si usted lo confirma.

Opciones:
  --encrypt      cifrar cada ARCHIVO en ARCHIVO.vlq, sea cual sea su nombre
  --decrypt      descifrar cada ARCHIVO, que debe terminar en .vlq o .age
  --upgrade      convertir cada ARCHIVO.vlq en ARCHIVO.age a su lado: pide la
                 contraseña del .vlq y una nueva frase de contraseña,
                 comprueba cada archivo nuevo antes de darlo por bueno y solo
                 elimina un .vlq si se indica
  -h, --help     mostrar esta ayuda y salir
  --version      mostrar la versión y salir

También se aceptan las opciones propias de Qt (-platform, -display, -style,
...). veltrane-cli hace las mismas tareas desde la línea de órdenes.
</translation>
    </message>
    <message>
        <source>Try &apos;veltrane --help&apos; for more information.</source>
        <translation>Pruebe «veltrane --help» para más información.</translation>
    </message>
</context>
<context>
    <name>Dialogs</name>
    <message>
        <source>An unknown error occurred</source>
        <translation>Se ha producido un error desconocido</translation>
    </message>
</context>
<context>
    <name>RunSummary</name>
    <message>
        <source>%1 is a folder; select the files in it</source>
        <translation>%1 es una carpeta; seleccione los archivos que contiene</translation>
    </message>
    <message>
        <source>%1 does not end in .vlq; not upgraded</source>
        <translation>%1 no termina en .vlq; no se ha convertido</translation>
    </message>
    <message>
        <source>%1 does not end in .vlq or .age; select its output with Select Decryption File</source>
        <translation>%1 no termina en .vlq ni en .age; seleccione su salida con «Seleccionar archivo para descifrar»</translation>
    </message>
    <message>
        <source>%1 would be written over %2, which is also in this run</source>
        <translation>%1 sobrescribiría %2, que también forma parte de esta operación</translation>
    </message>
    <message>
        <source>%1 would be made twice; %2 is left out</source>
        <translation>%1 se crearía dos veces; se omite %2</translation>
    </message>
    <message>
        <source>%1 would be made from both %2 and %3; %3 is left out</source>
        <translation>%1 se crearía a partir de %2 y de %3; se omite %3</translation>
    </message>
    <message>
        <source>%1; veltrane-cli upgrade --force upgrades it anyway</source>
        <translation>%1; veltrane-cli upgrade --force lo convierte de todos modos</translation>
    </message>
    <message numerus="yes">
        <source>%1 of %n files upgraded.</source>
        <translation>
            <numerusform>%1 de %n archivo convertido.</numerusform>
            <numerusform>%1 de %n archivos convertidos.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 of %n files written.</source>
        <translation>
            <numerusform>%1 de %n archivo escrito.</numerusform>
            <numerusform>%1 de %n archivos escritos.</numerusform>
        </translation>
    </message>
    <message>
        <source>The files written in %1 could not be synced, so they may not survive a crash</source>
        <translation>Los archivos escritos en %1 no se pudieron sincronizar, por lo que podrían perderse si el sistema falla</translation>
    </message>
    <message>
        <source>Written:</source>
        <translation>Escritos:</translation>
    </message>
    <message>
        <source>Upgraded, each checked:</source>
        <translation>Convertidos, todos comprobados:</translation>
    </message>
    <message>
        <source>Upgraded, each checked, and its .vlq removed:</source>
        <translation>Convertidos, todos comprobados y con su .vlq eliminado:</translation>
    </message>
    <message>
        <source>Not upgraded:</source>
        <translation>No convertidos:</translation>
    </message>
    <message>
        <source>Not written:</source>
        <translation>No escritos:</translation>
    </message>
    <message>
        <source>Skipped, as they exist already:</source>
        <translation>Omitidos porque ya existen:</translation>
    </message>
    <message>
        <source>Cancelled before:</source>
        <translation>Cancelados antes de empezar:</translation>
    </message>
    <message>
        <source>Not started:</source>
        <translation>No iniciados:</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>You must select file first !!</source>
        <translation>¡Primero debe seleccionar un archivo!</translation>
    </message>
    <message>
        <source>All Files ( *.* )|*.*</source>
        <translation>Todos los archivos ( *.* )|*.*</translation>
    </message>
    <message>
        <source>Encrypted File ( *.vlq )|*.vlq</source>
        <translation>Archivo cifrado ( *.vlq )|*.vlq</translation>
    </message>
    <message>
        <source>Encrypted File ( *.vlq )|*.vlq|Age File ( *.age )|*.age</source>
        <translation>Archivo cifrado ( *.vlq )|*.vlq|Archivo age ( *.age )|*.age</translation>
    </message>
    <message>
        <source>Encryption Finished</source>
        <translation>Cifrado terminado</translation>
    </message>
    <message>
        <source>Decryption Finished</source>
        <translation>Descifrado terminado</translation>
    </message>
    <message>
        <source>Select the file to encrypt and the encrypted file to write</source>
        <translation>Seleccionar el archivo para cifrar y el archivo cifrado que se escribirá</translation>
    </message>
    <message>
        <source>Select the encrypted file to decrypt and the file to write</source>
        <translation>Seleccionar el archivo cifrado para descifrar y el archivo que se escribirá</translation>
    </message>
    <message>
        <source>Encrypt</source>
        <translation>Cifrar</translation>
    </message>
    <message>
        <source>Decrypt</source>
        <translation>Descifrar</translation>
    </message>
    <message>
        <source>Enter the password</source>
        <translation>Introducir la contraseña</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Opciones</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Salir</translation>
    </message>
    <message>
        <source>About Veltrane</source>
        <translation>Acerca de Veltrane</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Archivo</translation>
    </message>
    <message>
        <source>S&amp;elect  Encryption File...</source>
        <translation>&amp;Seleccionar archivo para cifrar...</translation>
    </message>
    <message>
        <source>S&amp;elect  Decryption File...</source>
        <translation>Seleccionar archivo para &amp;descifrar...</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>Sa&amp;lir</translation>
    </message>
    <message>
        <source>&amp;Command</source>
        <translation>&amp;Orden</translation>
    </message>
    <message>
        <source>&amp;Enter Password...</source>
        <translation>&amp;Introducir contraseña...</translation>
    </message>
    <message>
        <source>E&amp;ncrypt</source>
        <translation>&amp;Cifrar</translation>
    </message>
    <message>
        <source>De&amp;crypt</source>
        <translation>&amp;Descifrar</translation>
    </message>
    <message>
        <source>&amp;Options...</source>
        <translation>&amp;Opciones...</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>A&amp;yuda</translation>
    </message>
    <message>
        <source>&amp;About...</source>
        <translation>&amp;Acerca de...</translation>
    </message>
    <message>
        <source>No file was written: the password dialog was closed without a password.</source>
        <translation>No se ha escrito ningún archivo: el diálogo de contraseña se cerró sin introducir una contraseña.</translation>
    </message>
    <message>
        <source>%1 exists already. Replace it with the file made from %2?</source>
        <translation>%1 ya existe. ¿Reemplazarlo por el archivo creado a partir de %2?</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Reemplazar</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Omitir</translation>
    </message>
    <message>
        <source>Do the same for the other files that exist</source>
        <translation>Hacer lo mismo con los demás archivos que ya existen</translation>
    </message>
    <message>
        <source>Encrypt %1 into %2</source>
        <translation>Cifrar %1 en %2</translation>
    </message>
    <message>
        <source>Encrypt: select the file to encrypt first</source>
        <translation>Cifrar: seleccione primero el archivo para cifrar</translation>
    </message>
    <message>
        <source>Encrypt %1: select the encrypted file to write first</source>
        <translation>Cifrar %1: seleccione primero el archivo cifrado que se escribirá</translation>
    </message>
    <message>
        <source>Decrypt %1 into %2</source>
        <translation>Descifrar %1 en %2</translation>
    </message>
    <message>
        <source>Decrypt: select the encrypted file to decrypt first</source>
        <translation>Descifrar: seleccione primero el archivo cifrado para descifrar</translation>
    </message>
    <message>
        <source>Decrypt %1: select the file to write first</source>
        <translation>Descifrar %1: seleccione primero el archivo que se escribirá</translation>
    </message>
    <message>
        <source>No password has been entered. Encrypt with the empty password? Anyone can decrypt the result.</source>
        <translation>No se ha introducido ninguna contraseña. ¿Cifrar con la contraseña vacía? Cualquiera podrá descifrar el resultado.</translation>
    </message>
    <message>
        <source>No password has been entered. Decrypt with the empty password? The result is right only if the file was encrypted with the empty password.</source>
        <translation>No se ha introducido ninguna contraseña. ¿Descifrar con la contraseña vacía? El resultado solo será correcto si el archivo se cifró con la contraseña vacía.</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Sí</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <source>%1 is an age file for age keys; the window opens age files for passphrases. veltrane-cli decrypt -i IDENTITY-FILE opens it</source>
        <translation>%1 es un archivo age para claves age; la ventana abre archivos age con frase de contraseña. veltrane-cli decrypt -i ARCHIVO-DE-IDENTIDAD lo abre</translation>
    </message>
    <message>
        <source>Enter the passphrase of %1:</source>
        <translation>Introduzca la frase de contraseña de %1:</translation>
    </message>
    <message>
        <source>Enter the passphrase of the %1 age files:</source>
        <translation>Introduzca la frase de contraseña de los %1 archivos age:</translation>
    </message>
    <message>
        <source>No file was written: the passphrase dialog was closed without a passphrase.</source>
        <translation>No se ha escrito ningún archivo: el diálogo de frase de contraseña se cerró sin introducir una frase de contraseña.</translation>
    </message>
</context>
<context>
    <name>TForm2</name>
    <message>
        <source>Options</source>
        <translation>Opciones</translation>
    </message>
    <message>
        <source>IDEA Encryption</source>
        <translation>Cifrado IDEA</translation>
    </message>
    <message>
        <source>Blowfish Encryption</source>
        <translation>Cifrado Blowfish</translation>
    </message>
    <message>
        <source>RC5 Encryption</source>
        <translation>Cifrado RC5</translation>
    </message>
    <message>
        <source>RC6 Encryption</source>
        <translation>Cifrado RC6</translation>
    </message>
    <message>
        <source>Compress/Decompress</source>
        <translation>Comprimir</translation>
    </message>
    <message>
        <source>EXTRA Encryption</source>
        <translation>Cifrado EXTRA</translation>
    </message>
    <message>
        <source>Save As Default</source>
        <translation>Guardar como predeterminado</translation>
    </message>
</context>
<context>
    <name>TForm4</name>
    <message>
        <source>Key :</source>
        <translation>Clave :</translation>
    </message>
    <message>
        <source>Enter :</source>
        <translation>Contraseña :</translation>
    </message>
    <message>
        <source>Confirm :</source>
        <translation>Confirmar :</translation>
    </message>
    <message>
        <source>Enter</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Clear both entries</source>
        <translation>Borrar ambos campos</translation>
    </message>
    <message>
        <source>Passwod mismatch</source>
        <translation>Las contraseñas no coinciden</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Contraseña</translation>
    </message>
    <message>
        <source>Confirm password</source>
        <translation>Confirmar la contraseña</translation>
    </message>
</context>
<context>
    <name>TForm5</name>
    <message>
        <source>The page about Veltrane was not found (%1)</source>
        <translation>No se ha encontrado la página sobre Veltrane (%1)</translation>
    </message>
    <message>
        <source>About Box</source>
        <translation>Acerca de</translation>
    </message>
    <message>
        <source>Open the maker&apos;s page (%1)</source>
        <translation>Abrir la página de los autores (%1)</translation>
    </message>
</context>
<context>
    <name>TForm6</name>
    <message>
        <source>Processing ...</source>
        <translation>Procesando ...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Cancelling ...</source>
        <translation>Cancelando ...</translation>
    </message>
    <message>
        <source>File %1 of %2: %3</source>
        <translation>Archivo %1 de %2: %3</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Progreso</translation>
    </message>
</context>
<context>
    <name>TPassphraseDialog</name>
    <message>
        <source>Passphrase</source>
        <translation>Frase de contraseña</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
</context>
<context>
    <name>TUpgradeDialog</name>
    <message>
        <source>The .vlq file is decrypted with its password and sealed into an age file beside it (NAME.vlq becomes NAME.age) for the new passphrase. Each new file is read back and checked before it counts as upgraded.</source>
        <translation>El archivo .vlq se descifra con su contraseña y se cifra para la nueva frase de contraseña en un archivo age junto a él (NOMBRE.vlq pasa a ser NOMBRE.age). Cada archivo nuevo se vuelve a leer y se comprueba antes de darlo por convertido.</translation>
    </message>
    <message>
        <source>Each of the %1 .vlq files is decrypted with its password and sealed into an age file beside it (NAME.vlq becomes NAME.age) for the new passphrase. Each new file is read back and checked before it counts as upgraded.</source>
        <translation>Cada uno de los %1 archivos .vlq se descifra con su contraseña y se cifra para la nueva frase de contraseña en un archivo age junto a él (NOMBRE.vlq pasa a ser NOMBRE.age). Cada archivo nuevo se vuelve a leer y se comprueba antes de darlo por convertido.</translation>
    </message>
    <message>
        <source>&amp;Password of the .vlq file:</source>
        <translation>&amp;Contraseña del archivo .vlq:</translation>
    </message>
    <message>
        <source>&amp;Password of the .vlq files:</source>
        <translation>&amp;Contraseña de los archivos .vlq:</translation>
    </message>
    <message>
        <source>&amp;New passphrase:</source>
        <translation>&amp;Nueva frase de contraseña:</translation>
    </message>
    <message>
        <source>C&amp;onfirm new passphrase:</source>
        <translation>C&amp;onfirmar la nueva frase de contraseña:</translation>
    </message>
    <message>
        <source>Password of the .vlq file</source>
        <translation>Contraseña del archivo .vlq</translation>
    </message>
    <message>
        <source>Password of the .vlq files</source>
        <translation>Contraseña de los archivos .vlq</translation>
    </message>
    <message>
        <source>New passphrase</source>
        <translation>Nueva frase de contraseña</translation>
    </message>
    <message>
        <source>Confirm new passphrase</source>
        <translation>Confirmar la nueva frase de contraseña</translation>
    </message>
    <message>
        <source>The new passphrases do not match.</source>
        <translation>Las nuevas frases de contraseña no coinciden.</translation>
    </message>
    <message>
        <source>&amp;Remove each .vlq once its .age is verified</source>
        <translation>&amp;Eliminar cada .vlq cuando su .age esté verificado</translation>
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
        <translation>No se pudo abrir el navegador predeterminado</translation>
    </message>
</context>
</TS>
