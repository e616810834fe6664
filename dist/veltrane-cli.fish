# fish completion for veltrane-cli: the commands, the options, and file names for the rest (only
# .vlq files and folders for what decrypt and recover read, as the window offers them).

# True when the word being completed is read by decrypt (its first operand, or any with -t) or
# is recover's FILE.
function __veltrane_cli_decrypt_source
    set -l words (commandline -opc)
    set -l command
    set -l operands 0
    set -l directory
    set -l options_ended
    set -l skip
    for word in $words[2..-1]
        if set -q skip[1]
            set -e skip[1]
        else if set -q options_ended[1]; or not string match -q -- '-?*' $word
            if set -q command[1]
                set operands (math $operands + 1)
            else
                set command $word
            end
        else if test $word = --
            set options_ended 1
        else if contains -- $word --password-file --jobs --wordlist --charset --min-length --max-length --recipient --recipients-file --work-factor --identity --new-password-file
            set skip 1
        else if string match -qr -- '^-[^-]*i$' $word
            set skip 1
        else if string match -q -- '--target-directory*' $word
            set directory 1
            test $word = --target-directory; and set skip 1
        else if string match -qr -- '^-[^-]*t$' $word
            set directory 1
            set skip 1
        else if string match -qr -- '^-[^-j]*t' $word
            set directory 1
        else if string match -qr -- '^-[^-]*j$' $word
            set skip 1
        end
    end
    if test "$command" = recover
        test $operands -eq 0
        return
    end
    test "$command" = decrypt; and begin
        set -q directory[1]; or test $operands -eq 0
    end
end

# The .vlq files (in any case), the .age files for decrypt, and the folders among the names that
# complete the word.
function __veltrane_cli_vlq_files
    set -l token (commandline -ct)
    set -l age
    contains -- decrypt (commandline -opc); and set age 1
    for name in $token*
        if test -d $name
            printf '%s/\n' $name
        else if string match -qi -- '*.vlq' $name; or begin; set -q age[1]; and string match -qi -- '*.age' $name; end
            printf '%s\n' $name
        end
    end
end

set -l commands encrypt decrypt upgrade recover
complete -c veltrane-cli -n "not __fish_seen_subcommand_from $commands" -f
complete -c veltrane-cli -n "not __fish_seen_subcommand_from $commands" -a encrypt -d 'Encrypt SOURCE into TARGET'
complete -c veltrane-cli -n "not __fish_seen_subcommand_from $commands" -a decrypt -d 'Decrypt SOURCE back into TARGET'
complete -c veltrane-cli -n "not __fish_seen_subcommand_from $commands" -a upgrade -d 'Make a checked age file of each FILE.vlq'
complete -c veltrane-cli -n "not __fish_seen_subcommand_from $commands" -a recover -d 'Find the forgotten password of FILE.vlq'
complete -c veltrane-cli -n __veltrane_cli_decrypt_source -f -a '(__veltrane_cli_vlq_files)'

complete -c veltrane-cli -s f -l force -d 'Replace an existing TARGET'
complete -c veltrane-cli -s q -l quiet -d 'No warnings, progress line or summary'
complete -c veltrane-cli -l password-file -r -F -d 'Take the password from the first line of FILE'
complete -c veltrane-cli -s t -l target-directory -x -a '(__fish_complete_directories (commandline -ct | string replace -r -- \'^--[^=]*=\' \'\'))' -d 'Write every SOURCE into DIRECTORY'
complete -c veltrane-cli -s r -s R -l recursive -d 'Walk the folders among the SOURCEs'
complete -c veltrane-cli -s j -l jobs -x -a '1 2 3 4 5 6 7 8' -d 'Up to N files at once'
complete -c veltrane-cli -l charset -x -d 'recover: the characters of the passwords'
complete -c veltrane-cli -l min-length -x -a '0 1 2 3 4' -d 'recover: passwords of at least N characters'
complete -c veltrane-cli -l max-length -x -a '1 2 3 4 5 6' -d 'recover: passwords of at most N characters'
complete -c veltrane-cli -l wordlist -r -F -d 'recover: try each line of FILE'
complete -c veltrane-cli -n '__fish_seen_subcommand_from encrypt' -l age -d 'Make age files for a passphrase'
complete -c veltrane-cli -n '__fish_seen_subcommand_from encrypt' -l recipient -x -d 'Make age files for the age key KEY'
complete -c veltrane-cli -n '__fish_seen_subcommand_from encrypt' -l recipients-file -r -F -d 'Make age files for the age keys in FILE'
complete -c veltrane-cli -n '__fish_seen_subcommand_from encrypt' -s a -l armor -d 'Age files as text'
complete -c veltrane-cli -n '__fish_seen_subcommand_from encrypt' -l work-factor -x -a '10 12 14 16 18 20 22' -d 'The passphrase\'s scrypt work factor'
complete -c veltrane-cli -n '__fish_seen_subcommand_from upgrade' -l new-password-file -r -F -d 'Take the new passphrase from the first line of FILE'
complete -c veltrane-cli -n '__fish_seen_subcommand_from upgrade' -l remove-original -d 'Remove each .vlq once its .age verified'
complete -c veltrane-cli -n '__fish_seen_subcommand_from upgrade' -l work-factor -x -a '10 12 14 16 18 20 22' -d 'The passphrase\'s scrypt work factor'
complete -c veltrane-cli -n '__fish_seen_subcommand_from decrypt' -s i -l identity -r -F -d 'Open age files with the age keys in FILE'
complete -c veltrane-cli -s h -l help -d 'Show the help and exit'
complete -c veltrane-cli -l version -d 'Show the version and exit'
