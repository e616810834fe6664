# fish completion for the window program veltrane: its options and file names (only .vlq files
# and folders after --decrypt).

# True when the last of --encrypt and --decrypt before the word being completed is --decrypt.
function __veltrane_decrypting
    set -l mode
    for word in (commandline -opc)
        test $word = --; and break
        contains -- $word --encrypt --decrypt; and set mode $word
    end
    test "$mode" = --decrypt
end

# The .vlq files (in any case) and the folders among the names that complete the word.
function __veltrane_vlq_files
    set -l token (commandline -ct)
    for name in $token*
        if test -d $name
            printf '%s/\n' $name
        else if string match -qi -- '*.vlq' $name
            printf '%s\n' $name
        end
    end
end

complete -c veltrane -s h -l help -d 'Show the help and exit'
complete -c veltrane -l version -d 'Show the version and exit'
complete -c veltrane -l encrypt -d 'Select the FILEs that follow to encrypt'
complete -c veltrane -l decrypt -d 'Select the FILEs that follow to decrypt'
complete -c veltrane -n __veltrane_decrypting -f -a '(__veltrane_vlq_files)'
