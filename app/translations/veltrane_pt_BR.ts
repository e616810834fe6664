<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR" sourcelanguage="en">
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
        <translation>--encrypt e --decrypt não podem ser usadas juntas</translation>
    </message>
    <message>
        <source>--upgrade and %1 cannot be given together</source>
        <translation>--upgrade e %1 não podem ser usadas juntas</translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos;</source>
        <translation>opção desconhecida &quot;%1&quot;</translation>
    </message>
    <message>
        <source>--upgrade needs at least one FILE</source>
        <translation>--upgrade precisa de pelo menos um ARQUIVO</translation>
    </message>
    <message>
        <source>--encrypt needs at least one FILE</source>
        <translation>--encrypt precisa de pelo menos um ARQUIVO</translation>
    </message>
    <message>
        <source>--decrypt needs at least one FILE</source>
        <translation>--decrypt precisa de pelo menos um ARQUIVO</translation>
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
        <translation>Uso: veltrane [ARQUIVO]
  ou: veltrane [--encrypt | --decrypt] ARQUIVO...
  ou: veltrane --upgrade ARQUIVO.vlq...

Abre a janela do Veltrane, que criptografa um arquivo por vez em um arquivo
.vlq e depois o descriptografa. Com um ARQUIVO, seleciona-o assim que a janela
aparece: um arquivo .vlq ou um arquivo age como arquivo a descriptografar,
qualquer outro como arquivo a criptografar; em seguida, a janela de salvar
pede o arquivo a gravar. Um arquivo age é descriptografado com a sua frase
secreta, pedida em uma janela própria.

Com vários ARQUIVOS (como um gerenciador de arquivos os passa), pede uma única
senha e grava cada um ao lado da sua origem: NOME.vlq a partir de NOME, NOME
a partir de NOME.vlq ou NOME.age. Um arquivo existente só é substituído se
você confirmar.

Opções:
  --encrypt      criptografar cada ARQUIVO em ARQUIVO.vlq, seja qual for o nome
  --decrypt      descriptografar cada ARQUIVO, que deve terminar em .vlq ou .age
  --upgrade      converter cada ARQUIVO.vlq em ARQUIVO.age ao lado: pede a
                 senha do .vlq e uma nova frase secreta, verifica cada arquivo
                 novo antes de considerá-lo pronto e só remove um .vlq quando
                 solicitado
  -h, --help     mostrar esta ajuda e sair
  --version      mostrar a versão e sair

As opções próprias do Qt (-platform, -display, -style, ...) também são
aceitas. O veltrane-cli faz as mesmas tarefas pela linha de comando.
</translation>
    </message>
    <message>
        <source>Try &apos;veltrane --help&apos; for more information.</source>
        <translation>Experimente &quot;veltrane --help&quot; para mais informações.</translation>
    </message>
</context>
<context>
    <name>Dialogs</name>
    <message>
        <source>An unknown error occurred</source>
        <translation>Ocorreu um erro desconhecido</translation>
    </message>
</context>
<context>
    <name>RunSummary</name>
    <message>
        <source>%1 is a folder; select the files in it</source>
        <translation>%1 é uma pasta; selecione os arquivos dentro dela</translation>
    </message>
    <message>
        <source>%1 does not end in .vlq; not upgraded</source>
        <translation>%1 não termina em .vlq; não foi convertido</translation>
    </message>
    <message>
        <source>%1 does not end in .vlq or .age; select its output with Select Decryption File</source>
        <translation>%1 não termina em .vlq nem em .age; selecione a saída com &quot;Selecionar arquivo a descriptografar&quot;</translation>
    </message>
    <message>
        <source>%1 would be written over %2, which is also in this run</source>
        <translation>%1 sobrescreveria %2, que também faz parte desta operação</translation>
    </message>
    <message>
        <source>%1 would be made twice; %2 is left out</source>
        <translation>%1 seria criado duas vezes; %2 foi deixado de fora</translation>
    </message>
    <message>
        <source>%1 would be made from both %2 and %3; %3 is left out</source>
        <translation>%1 seria criado a partir de %2 e de %3; %3 foi deixado de fora</translation>
    </message>
    <message>
        <source>%1; veltrane-cli upgrade --force upgrades it anyway</source>
        <translation>%1; veltrane-cli upgrade --force o converte mesmo assim</translation>
    </message>
    <message numerus="yes">
        <source>%1 of %n files upgraded.</source>
        <translation>
            <numerusform>%1 de %n arquivo convertido.</numerusform>
            <numerusform>%1 de %n arquivos convertidos.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 of %n files written.</source>
        <translation>
            <numerusform>%1 de %n arquivo gravado.</numerusform>
            <numerusform>%1 de %n arquivos gravados.</numerusform>
        </translation>
    </message>
    <message>
        <source>The files written in %1 could not be synced, so they may not survive a crash</source>
        <translation>Os arquivos gravados em %1 não puderam ser sincronizados e podem ser perdidos em caso de falha do sistema</translation>
    </message>
    <message>
        <source>Written:</source>
        <translation>Gravados:</translation>
    </message>
    <message>
        <source>Upgraded, each checked:</source>
        <translation>Convertidos, todos verificados:</translation>
    </message>
    <message>
        <source>Upgraded, each checked, and its .vlq removed:</source>
        <translation>Convertidos, todos verificados e com o .vlq removido:</translation>
    </message>
    <message>
        <source>Not upgraded:</source>
        <translation>Não convertidos:</translation>
    </message>
    <message>
        <source>Not written:</source>
        <translation>Não gravados:</translation>
    </message>
    <message>
        <source>Skipped, as they exist already:</source>
        <translation>Ignorados, pois já existem:</translation>
    </message>
    <message>
        <source>Cancelled before:</source>
        <translation>Cancelados antes de começar:</translation>
    </message>
    <message>
        <source>Not started:</source>
        <translation>Não iniciados:</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>You must select file first !!</source>
        <translation>Selecione um arquivo primeiro!</translation>
    </message>
    <message>
        <source>All Files ( *.* )|*.*</source>
        <translation>Todos os arquivos ( *.* )|*.*</translation>
    </message>
    <message>
        <source>Encrypted File ( *.vlq )|*.vlq</source>
        <translation>Arquivo criptografado ( *.vlq )|*.vlq</translation>
    </message>
    <message>
        <source>Encrypted File ( *.vlq )|*.vlq|Age File ( *.age )|*.age</source>
        <translation>Arquivo criptografado ( *.vlq )|*.vlq|Arquivo age ( *.age )|*.age</translation>
    </message>
    <message>
        <source>Encryption Finished</source>
        <translation>Criptografia concluída</translation>
    </message>
    <message>
        <source>Decryption Finished</source>
        <translation>Descriptografia concluída</translation>
    </message>
    <message>
        <source>Select the file to encrypt and the encrypted file to write</source>
        <translation>Selecionar o arquivo a criptografar e o arquivo criptografado a gravar</translation>
    </message>
    <message>
        <source>Select the encrypted file to decrypt and the file to write</source>
        <translation>Selecionar o arquivo criptografado a descriptografar e o arquivo a gravar</translation>
    </message>
    <message>
        <source>Encrypt</source>
        <translation>Criptografar</translation>
    </message>
    <message>
        <source>Decrypt</source>
        <translation>Descriptografar</translation>
    </message>
    <message>
        <source>Enter the password</source>
        <translation>Digitar a senha</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Opções</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Sair</translation>
    </message>
    <message>
        <source>About Veltrane</source>
        <translation>Sobre o Veltrane</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Arquivo</translation>
    </message>
    <message>
        <source>S&amp;elect  Encryption File...</source>
        <translation>&amp;Selecionar arquivo a criptografar...</translation>
    </message>
    <message>
        <source>S&amp;elect  Decryption File...</source>
        <translation>Selecionar arquivo a &amp;descriptografar...</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>Sa&amp;ir</translation>
    </message>
    <message>
        <source>&amp;Command</source>
        <translation>&amp;Comando</translation>
    </message>
    <message>
        <source>&amp;Enter Password...</source>
        <translation>Digitar &amp;senha...</translation>
    </message>
    <message>
        <source>E&amp;ncrypt</source>
        <translation>C&amp;riptografar</translation>
    </message>
    <message>
        <source>De&amp;crypt</source>
        <translation>&amp;Descriptografar</translation>
    </message>
    <message>
        <source>&amp;Options...</source>
        <translation>&amp;Opções...</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>A&amp;juda</translation>
    </message>
    <message>
        <source>&amp;About...</source>
        <translation>S&amp;obre...</translation>
    </message>
    <message>
        <source>No file was written: the password dialog was closed without a password.</source>
        <translation>Nenhum arquivo foi gravado: a janela de senha foi fechada sem uma senha.</translation>
    </message>
    <message>
        <source>%1 exists already. Replace it with the file made from %2?</source>
        <translation>%1 já existe. Substituí-lo pelo arquivo criado a partir de %2?</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Substituir</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Ignorar</translation>
    </message>
    <message>
        <source>Do the same for the other files that exist</source>
        <translation>Fazer o mesmo para os outros arquivos existentes</translation>
    </message>
    <message>
        <source>Encrypt %1 into %2</source>
        <translation>Criptografar %1 em %2</translation>
    </message>
    <message>
        <source>Encrypt: select the file to encrypt first</source>
        <translation>Criptografar: selecione primeiro o arquivo a criptografar</translation>
    </message>
    <message>
        <source>Encrypt %1: select the encrypted file to write first</source>
        <translation>Criptografar %1: selecione primeiro o arquivo criptografado a gravar</translation>
    </message>
    <message>
        <source>Decrypt %1 into %2</source>
        <translation>Descriptografar %1 em %2</translation>
    </message>
    <message>
        <source>Decrypt: select the encrypted file to decrypt first</source>
        <translation>Descriptografar: selecione primeiro o arquivo criptografado a descriptografar</translation>
    </message>
    <message>
        <source>Decrypt %1: select the file to write first</source>
        <translation>Descriptografar %1: selecione primeiro o arquivo a gravar</translation>
    </message>
    <message>
        <source>No password has been entered. Encrypt with the empty password? Anyone can decrypt the result.</source>
        <translation>Nenhuma senha foi digitada. Criptografar com a senha vazia? Qualquer pessoa poderá descriptografar o resultado.</translation>
    </message>
    <message>
        <source>No password has been entered. Decrypt with the empty password? The result is right only if the file was encrypted with the empty password.</source>
        <translation>Nenhuma senha foi digitada. Descriptografar com a senha vazia? O resultado só estará correto se o arquivo tiver sido criptografado com a senha vazia.</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Sim</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Não</translation>
    </message>
    <message>
        <source>%1 is an age file for age keys; the window opens age files for passphrases. veltrane-cli decrypt -i IDENTITY-FILE opens it</source>
        <translation>%1 é um arquivo age para chaves age; a janela abre arquivos age com frase secreta. veltrane-cli decrypt -i ARQUIVO-DE-IDENTIDADE o abre</translation>
    </message>
    <message>
        <source>Enter the passphrase of %1:</source>
        <translation>Digite a frase secreta de %1:</translation>
    </message>
    <message>
        <source>Enter the passphrase of the %1 age files:</source>
        <translation>Digite a frase secreta dos %1 arquivos age:</translation>
    </message>
    <message>
        <source>No file was written: the passphrase dialog was closed without a passphrase.</source>
        <translation>Nenhum arquivo foi gravado: a janela de frase secreta foi fechada sem uma frase secreta.</translation>
    </message>
</context>
<context>
    <name>TForm2</name>
    <message>
        <source>Options</source>
        <translation>Opções</translation>
    </message>
    <message>
        <source>IDEA Encryption</source>
        <translation>Criptografia IDEA</translation>
    </message>
    <message>
        <source>Blowfish Encryption</source>
        <translation>Criptografia Blowfish</translation>
    </message>
    <message>
        <source>RC5 Encryption</source>
        <translation>Criptografia RC5</translation>
    </message>
    <message>
        <source>RC6 Encryption</source>
        <translation>Criptografia RC6</translation>
    </message>
    <message>
        <source>Compress/Decompress</source>
        <translation>Compactar</translation>
    </message>
    <message>
        <source>EXTRA Encryption</source>
        <translation>Criptografia EXTRA</translation>
    </message>
    <message>
        <source>Save As Default</source>
        <translation>Salvar como padrão</translation>
    </message>
</context>
<context>
    <name>TForm4</name>
    <message>
        <source>Key :</source>
        <translation>Chave :</translation>
    </message>
    <message>
        <source>Enter :</source>
        <translation>Senha :</translation>
    </message>
    <message>
        <source>Confirm :</source>
        <translation>Confirmar :</translation>
    </message>
    <message>
        <source>Enter</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Clear both entries</source>
        <translation>Limpar os dois campos</translation>
    </message>
    <message>
        <source>Passwod mismatch</source>
        <translation>As senhas não coincidem</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Senha</translation>
    </message>
    <message>
        <source>Confirm password</source>
        <translation>Confirmar a senha</translation>
    </message>
</context>
<context>
    <name>TForm5</name>
    <message>
        <source>The page about Veltrane was not found (%1)</source>
        <translation>A página sobre o Veltrane não foi encontrada (%1)</translation>
    </message>
    <message>
        <source>About Box</source>
        <translation>Sobre</translation>
    </message>
    <message>
        <source>Open the maker&apos;s page (%1)</source>
        <translation>Abrir a página dos autores (%1)</translation>
    </message>
</context>
<context>
    <name>TForm6</name>
    <message>
        <source>Processing ...</source>
        <translation>Processando ...</translation>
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
        <translation>Arquivo %1 de %2: %3</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Progresso</translation>
    </message>
</context>
<context>
    <name>TPassphraseDialog</name>
    <message>
        <source>Passphrase</source>
        <translation>Frase secreta</translation>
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
        <translation>O arquivo .vlq é descriptografado com a sua senha e criptografado para a nova frase secreta em um arquivo age ao lado (NOME.vlq vira NOME.age). Cada arquivo novo é lido de volta e verificado antes de ser considerado convertido.</translation>
    </message>
    <message>
        <source>Each of the %1 .vlq files is decrypted with its password and sealed into an age file beside it (NAME.vlq becomes NAME.age) for the new passphrase. Each new file is read back and checked before it counts as upgraded.</source>
        <translation>Cada um dos %1 arquivos .vlq é descriptografado com a sua senha e criptografado para a nova frase secreta em um arquivo age ao lado (NOME.vlq vira NOME.age). Cada arquivo novo é lido de volta e verificado antes de ser considerado convertido.</translation>
    </message>
    <message>
        <source>&amp;Password of the .vlq file:</source>
        <translation>&amp;Senha do arquivo .vlq:</translation>
    </message>
    <message>
        <source>&amp;Password of the .vlq files:</source>
        <translation>&amp;Senha dos arquivos .vlq:</translation>
    </message>
    <message>
        <source>&amp;New passphrase:</source>
        <translation>&amp;Nova frase secreta:</translation>
    </message>
    <message>
        <source>C&amp;onfirm new passphrase:</source>
        <translation>&amp;Confirmar a nova frase secreta:</translation>
    </message>
    <message>
        <source>Password of the .vlq file</source>
        <translation>Senha do arquivo .vlq</translation>
    </message>
    <message>
        <source>Password of the .vlq files</source>
        <translation>Senha dos arquivos .vlq</translation>
    </message>
    <message>
        <source>New passphrase</source>
        <translation>Nova frase secreta</translation>
    </message>
    <message>
        <source>Confirm new passphrase</source>
        <translation>Confirmar a nova frase secreta</translation>
    </message>
    <message>
        <source>The new passphrases do not match.</source>
        <translation>As novas frases secretas não coincidem.</translation>
    </message>
    <message>
        <source>&amp;Remove each .vlq once its .age is verified</source>
        <translation>&amp;Remover cada .vlq depois que o seu .age for verificado</translation>
    </message>
    <message>
        <source>&amp;Upgrade</source>
        <translation>Con&amp;verter</translation>
    </message>
</context>
<context>
    <name>TkorUrl</name>
    <message>
        <source>Couldn&apos;t launch default browser</source>
        <translation>Não foi possível abrir o navegador padrão</translation>
    </message>
</context>
</TS>
