# fish completion for the window program veltrane: its options and file names (only .vlq and .age
# files and folders after --decrypt, only .vlq files and folders after --upgrade).

# True when the last of --encrypt, --decrypt and --upgrade before the word being completed is
# the one given.
function __veltrane_mode_is -a wanted
    set -l mode
    for word in (commandline -opc)
        test $word = --; and break
        contains -- $word --encrypt --decrypt --upgrade; and set mode $word
    end
    test "$mode" = $wanted
end

# The folders among the names that complete the word, and the files that end in one of the
# endings given (in any case).
function __veltrane_files_ending
    set -l token (commandline -ct)
    for name in $token*
        if test -d $name
            printf '%s/\n' $name
        else
            for ending in $argv
                if string match -qi -- "*$ending" $name
                    printf '%s\n' $name
                    break
                end
            end
        end
    end
end

complete -c veltrane -s h -l help -d 'Show the help and exit'
complete -c veltrane -l version -d 'Show the version and exit'
complete -c veltrane -l encrypt -d 'Select the FILEs that follow to encrypt'
complete -c veltrane -l decrypt -d 'Select the FILEs that follow to decrypt'
complete -c veltrane -l upgrade -d 'Upgrade each FILE.vlq that follows to FILE.age'
complete -c veltrane -n '__veltrane_mode_is --decrypt' -f -a '(__veltrane_files_ending .vlq .age)'
complete -c veltrane -n '__veltrane_mode_is --upgrade' -f -a '(__veltrane_files_ending .vlq)'
