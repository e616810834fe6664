<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja" sourcelanguage="en">
<context>
    <name>AgeDialogs</name>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>--encrypt and --decrypt cannot be given together</source>
        <translation>--encrypt と --decrypt は同時に指定できません</translation>
    </message>
    <message>
        <source>--upgrade and %1 cannot be given together</source>
        <translation>--upgrade と %1 は同時に指定できません</translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos;</source>
        <translation>不明なオプション &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--upgrade needs at least one FILE</source>
        <translation>--upgrade には少なくとも 1 つの FILE が必要です</translation>
    </message>
    <message>
        <source>--encrypt needs at least one FILE</source>
        <translation>--encrypt には少なくとも 1 つの FILE が必要です</translation>
    </message>
    <message>
        <source>--decrypt needs at least one FILE</source>
        <translation>--decrypt には少なくとも 1 つの FILE が必要です</translation>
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
        <translation>使い方: veltrane [FILE]
  または: veltrane [--encrypt | --decrypt] FILE...
  または: veltrane --upgrade FILE.vlq...

Veltrane のウィンドウを開きます。ファイルを 1 つずつ .vlq ファイルに暗号化し、
また元に復号します。FILE を 1 つ指定すると、ウィンドウの表示後にそれを選択
します: .vlq ファイルまたは age ファイルは復号するファイルとして、それ以外の
ファイルは暗号化するファイルとして選択し、続いて保存ダイアログで書き出す
ファイルを尋ねます。age ファイルは、専用のダイアログで尋ねるパスフレーズで
復号します。

複数の FILE を指定すると (ファイルマネージャーから渡されたときなど)、
パスワードを 1 回だけ尋ね、それぞれを元のファイルの隣に書き出します:
NAME から NAME.vlq を、NAME.vlq または NAME.age から NAME を作成します。
既存のファイルは、確認したときだけ置き換えます。

オプション:
  --encrypt      名前にかかわらず、各 FILE を FILE.vlq に暗号化する
  --decrypt      各 FILE を復号する (名前は .vlq か .age で終わること)
  --upgrade      各 FILE.vlq を隣の FILE.age に変換する: .vlq のパスワードと
                 新しいパスフレーズを尋ね、新しいファイルを 1 つずつ確認して
                 から完了とし、指定したときだけ .vlq を削除する
  -h, --help     このヘルプを表示して終了する
  --version      バージョンを表示して終了する

Qt 独自のオプション (-platform、-display、-style など) も使えます。
veltrane-cli はコマンドラインから同じ処理を行います。
</translation>
    </message>
    <message>
        <source>Try &apos;veltrane --help&apos; for more information.</source>
        <translation>詳しくは &apos;veltrane --help&apos; を実行してください。</translation>
    </message>
</context>
<context>
    <name>Dialogs</name>
    <message>
        <source>An unknown error occurred</source>
        <translation>不明なエラーが発生しました</translation>
    </message>
</context>
<context>
    <name>RunSummary</name>
    <message>
        <source>%1 is a folder; select the files in it</source>
        <translation>%1 はフォルダーです。中のファイルを選択してください</translation>
    </message>
    <message>
        <source>%1 does not end in .vlq; not upgraded</source>
        <translation>%1 は .vlq で終わっていないため、変換していません</translation>
    </message>
    <message>
        <source>%1 does not end in .vlq or .age; select its output with Select Decryption File</source>
        <translation>%1 は .vlq でも .age でも終わっていません。「復号するファイルを選択」で出力先を選択してください</translation>
    </message>
    <message>
        <source>%1 would be written over %2, which is also in this run</source>
        <translation>%1 は、同じ処理に含まれる %2 を上書きしてしまいます</translation>
    </message>
    <message>
        <source>%1 would be made twice; %2 is left out</source>
        <translation>%1 が 2 回作成されるため、%2 は除外します</translation>
    </message>
    <message>
        <source>%1 would be made from both %2 and %3; %3 is left out</source>
        <translation>%1 が %2 と %3 の両方から作成されるため、%3 は除外します</translation>
    </message>
    <message>
        <source>%1; veltrane-cli upgrade --force upgrades it anyway</source>
        <translation>%1。veltrane-cli upgrade --force を使うと、それでも変換できます</translation>
    </message>
    <message numerus="yes">
        <source>%1 of %n files upgraded.</source>
        <translation>
            <numerusform>%n 個中 %1 個のファイルを変換しました。</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 of %n files written.</source>
        <translation>
            <numerusform>%n 個中 %1 個のファイルを書き出しました。</numerusform>
        </translation>
    </message>
    <message>
        <source>The files written in %1 could not be synced, so they may not survive a crash</source>
        <translation>%1 に書き出したファイルを同期できなかったため、クラッシュ時に失われるおそれがあります</translation>
    </message>
    <message>
        <source>Written:</source>
        <translation>書き出し済み:</translation>
    </message>
    <message>
        <source>Upgraded, each checked:</source>
        <translation>変換済み (それぞれ確認済み):</translation>
    </message>
    <message>
        <source>Upgraded, each checked, and its .vlq removed:</source>
        <translation>変換済み (それぞれ確認済み、.vlq は削除済み):</translation>
    </message>
    <message>
        <source>Not upgraded:</source>
        <translation>未変換:</translation>
    </message>
    <message>
        <source>Not written:</source>
        <translation>書き出せなかったファイル:</translation>
    </message>
    <message>
        <source>Skipped, as they exist already:</source>
        <translation>既に存在するためスキップ:</translation>
    </message>
    <message>
        <source>Cancelled before:</source>
        <translation>開始前にキャンセル:</translation>
    </message>
    <message>
        <source>Not started:</source>
        <translation>未開始:</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>You must select file first !!</source>
        <translation>先にファイルを選択してください!</translation>
    </message>
    <message>
        <source>All Files ( *.* )|*.*</source>
        <translation>すべてのファイル ( *.* )|*.*</translation>
    </message>
    <message>
        <source>Encrypted File ( *.vlq )|*.vlq</source>
        <translation>暗号化ファイル ( *.vlq )|*.vlq</translation>
    </message>
    <message>
        <source>Encrypted File ( *.vlq )|*.vlq|Age File ( *.age )|*.age</source>
        <translation>暗号化ファイル ( *.vlq )|*.vlq|age ファイル ( *.age )|*.age</translation>
    </message>
    <message>
        <source>Encryption Finished</source>
        <translation>暗号化が完了しました</translation>
    </message>
    <message>
        <source>Decryption Finished</source>
        <translation>復号が完了しました</translation>
    </message>
    <message>
        <source>Select the file to encrypt and the encrypted file to write</source>
        <translation>暗号化するファイルと、書き出す暗号化ファイルを選択</translation>
    </message>
    <message>
        <source>Select the encrypted file to decrypt and the file to write</source>
        <translation>復号する暗号化ファイルと、書き出すファイルを選択</translation>
    </message>
    <message>
        <source>Encrypt</source>
        <translation>暗号化</translation>
    </message>
    <message>
        <source>Decrypt</source>
        <translation>復号</translation>
    </message>
    <message>
        <source>Enter the password</source>
        <translation>パスワードを入力</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>オプション</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>終了</translation>
    </message>
    <message>
        <source>About Veltrane</source>
        <translation>Veltrane について</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>ファイル(&amp;F)</translation>
    </message>
    <message>
        <source>S&amp;elect  Encryption File...</source>
        <translation>暗号化するファイルを選択(&amp;E)...</translation>
    </message>
    <message>
        <source>S&amp;elect  Decryption File...</source>
        <translation>復号するファイルを選択(&amp;D)...</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>終了(&amp;X)</translation>
    </message>
    <message>
        <source>&amp;Command</source>
        <translation>コマンド(&amp;C)</translation>
    </message>
    <message>
        <source>&amp;Enter Password...</source>
        <translation>パスワードを入力(&amp;P)...</translation>
    </message>
    <message>
        <source>E&amp;ncrypt</source>
        <translation>暗号化(&amp;N)</translation>
    </message>
    <message>
        <source>De&amp;crypt</source>
        <translation>復号(&amp;C)</translation>
    </message>
    <message>
        <source>&amp;Options...</source>
        <translation>オプション(&amp;O)...</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>ヘルプ(&amp;H)</translation>
    </message>
    <message>
        <source>&amp;About...</source>
        <translation>バージョン情報(&amp;A)...</translation>
    </message>
    <message>
        <source>No file was written: the password dialog was closed without a password.</source>
        <translation>ファイルは書き出されませんでした: パスワードを入力せずにパスワードダイアログが閉じられました。</translation>
    </message>
    <message>
        <source>%1 exists already. Replace it with the file made from %2?</source>
        <translation>%1 は既に存在します。%2 から作成したファイルで置き換えますか?</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>置き換える</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>スキップ</translation>
    </message>
    <message>
        <source>Do the same for the other files that exist</source>
        <translation>既存のほかのファイルにも同じ処理を行う</translation>
    </message>
    <message>
        <source>Encrypt %1 into %2</source>
        <translation>%1 を %2 に暗号化</translation>
    </message>
    <message>
        <source>Encrypt: select the file to encrypt first</source>
        <translation>暗号化: 先に暗号化するファイルを選択してください</translation>
    </message>
    <message>
        <source>Encrypt %1: select the encrypted file to write first</source>
        <translation>%1 を暗号化: 先に書き出す暗号化ファイルを選択してください</translation>
    </message>
    <message>
        <source>Decrypt %1 into %2</source>
        <translation>%1 を %2 に復号</translation>
    </message>
    <message>
        <source>Decrypt: select the encrypted file to decrypt first</source>
        <translation>復号: 先に復号する暗号化ファイルを選択してください</translation>
    </message>
    <message>
        <source>Decrypt %1: select the file to write first</source>
        <translation>%1 を復号: 先に書き出すファイルを選択してください</translation>
    </message>
    <message>
        <source>No password has been entered. Encrypt with the empty password? Anyone can decrypt the result.</source>
        <translation>パスワードが入力されていません。空のパスワードで暗号化しますか? 結果は誰でも復号できます。</translation>
    </message>
    <message>
        <source>No password has been entered. Decrypt with the empty password? The result is right only if the file was encrypted with the empty password.</source>
        <translation>パスワードが入力されていません。空のパスワードで復号しますか? 正しく復号できるのは、空のパスワードで暗号化されたファイルだけです。</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>はい</translation>
    </message>
    <message>
        <source>No</source>
        <translation>いいえ</translation>
    </message>
    <message>
        <source>%1 is an age file for age keys; the window opens age files for passphrases. veltrane-cli decrypt -i IDENTITY-FILE opens it</source>
        <translation>%1 は age 鍵用の age ファイルです。このウィンドウで開けるのはパスフレーズ用の age ファイルだけです。veltrane-cli decrypt -i IDENTITY-FILE で開けます</translation>
    </message>
    <message>
        <source>Enter the passphrase of %1:</source>
        <translation>%1 のパスフレーズを入力:</translation>
    </message>
    <message>
        <source>Enter the passphrase of the %1 age files:</source>
        <translation>%1 個の age ファイルのパスフレーズを入力:</translation>
    </message>
    <message>
        <source>No file was written: the passphrase dialog was closed without a passphrase.</source>
        <translation>ファイルは書き出されませんでした: パスフレーズを入力せずにパスフレーズダイアログが閉じられました。</translation>
    </message>
</context>
<context>
    <name>TForm2</name>
    <message>
        <source>Options</source>
        <translation>オプション</translation>
    </message>
    <message>
        <source>IDEA Encryption</source>
        <translation>IDEA 暗号化</translation>
    </message>
    <message>
        <source>Blowfish Encryption</source>
        <translation>Blowfish 暗号化</translation>
    </message>
    <message>
        <source>RC5 Encryption</source>
        <translation>RC5 暗号化</translation>
    </message>
    <message>
        <source>RC6 Encryption</source>
        <translation>RC6 暗号化</translation>
    </message>
    <message>
        <source>Compress/Decompress</source>
        <translation>圧縮/展開</translation>
    </message>
    <message>
        <source>EXTRA Encryption</source>
        <translation>EXTRA 暗号化</translation>
    </message>
    <message>
        <source>Save As Default</source>
        <translation>既定として保存</translation>
    </message>
</context>
<context>
    <name>TForm4</name>
    <message>
        <source>Key :</source>
        <translation>キー :</translation>
    </message>
    <message>
        <source>Enter :</source>
        <translation>入力 :</translation>
    </message>
    <message>
        <source>Confirm :</source>
        <translation>確認 :</translation>
    </message>
    <message>
        <source>Enter</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Clear both entries</source>
        <translation>両方の入力を消去</translation>
    </message>
    <message>
        <source>Passwod mismatch</source>
        <translation>パスワードが一致しません</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>パスワード</translation>
    </message>
    <message>
        <source>Confirm password</source>
        <translation>パスワードの確認</translation>
    </message>
</context>
<context>
    <name>TForm5</name>
    <message>
        <source>The page about Veltrane was not found (%1)</source>
        <translation>Veltrane の説明ページが見つかりません (%1)</translation>
    </message>
    <message>
        <source>About Box</source>
        <translation>バージョン情報</translation>
    </message>
    <message>
        <source>Open the maker&apos;s page (%1)</source>
        <translation>作成者のページを開く (%1)</translation>
    </message>
</context>
<context>
    <name>TForm6</name>
    <message>
        <source>Processing ...</source>
        <translation>処理中 ...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Cancelling ...</source>
        <translation>キャンセルしています ...</translation>
    </message>
    <message>
        <source>File %1 of %2: %3</source>
        <translation>ファイル %1/%2: %3</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>進行状況</translation>
    </message>
</context>
<context>
    <name>TPassphraseDialog</name>
    <message>
        <source>Passphrase</source>
        <translation>パスフレーズ</translation>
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
        <translation>.vlq ファイルをそのパスワードで復号し、新しいパスフレーズで隣の age ファイルに暗号化します (NAME.vlq は NAME.age になります)。新しいファイルはそれぞれ読み戻して確認してから、変換済みとします。</translation>
    </message>
    <message>
        <source>Each of the %1 .vlq files is decrypted with its password and sealed into an age file beside it (NAME.vlq becomes NAME.age) for the new passphrase. Each new file is read back and checked before it counts as upgraded.</source>
        <translation>%1 個の .vlq ファイルをそれぞれのパスワードで復号し、新しいパスフレーズで隣の age ファイルに暗号化します (NAME.vlq は NAME.age になります)。新しいファイルはそれぞれ読み戻して確認してから、変換済みとします。</translation>
    </message>
    <message>
        <source>&amp;Password of the .vlq file:</source>
        <translation>.vlq ファイルのパスワード(&amp;P):</translation>
    </message>
    <message>
        <source>&amp;Password of the .vlq files:</source>
        <translation>.vlq ファイルのパスワード(&amp;P):</translation>
    </message>
    <message>
        <source>&amp;New passphrase:</source>
        <translation>新しいパスフレーズ(&amp;N):</translation>
    </message>
    <message>
        <source>C&amp;onfirm new passphrase:</source>
        <translation>新しいパスフレーズの確認(&amp;O):</translation>
    </message>
    <message>
        <source>Password of the .vlq file</source>
        <translation>.vlq ファイルのパスワード</translation>
    </message>
    <message>
        <source>Password of the .vlq files</source>
        <translation>.vlq ファイルのパスワード</translation>
    </message>
    <message>
        <source>New passphrase</source>
        <translation>新しいパスフレーズ</translation>
    </message>
    <message>
        <source>Confirm new passphrase</source>
        <translation>新しいパスフレーズの確認</translation>
    </message>
    <message>
        <source>The new passphrases do not match.</source>
        <translation>新しいパスフレーズが一致しません。</translation>
    </message>
    <message>
        <source>&amp;Remove each .vlq once its .age is verified</source>
        <translation>.age の確認後に .vlq を削除する(&amp;R)</translation>
    </message>
    <message>
        <source>&amp;Upgrade</source>
        <translation>変換(&amp;U)</translation>
    </message>
</context>
<context>
    <name>TkorUrl</name>
    <message>
        <source>Couldn&apos;t launch default browser</source>
        <translation>既定のブラウザーを起動できませんでした</translation>
    </message>
</context>
</TS>
