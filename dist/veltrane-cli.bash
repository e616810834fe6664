# bash completion for veltrane-cli: the commands, the options, and file names for the rest
# (only .vlq and .age files and folders for the source of decrypt, .vlq for the file recover
# reads, as the window offers them).
_veltrane_cli()
{
    local cur prev words cword
    _init_completion -n = || return

    case $prev in
        --password-file | --wordlist | --recipients-file | --identity | -i | -[!-]*i | --new-password-file)
            _filedir
            return
            ;;
        --charset | --min-length | --max-length | --recipient)
            return
            ;;
        --work-factor)
            COMPREPLY=($(compgen -W '10 12 14 16 18 20 22' -- "$cur"))
            return
            ;;
        --target-directory | -t | -[!-]*t)
            _filedir -d
            return
            ;;
        --jobs | -j | -[!-]*j)
            COMPREPLY=($(compgen -W '1 2 3 4 5 6 7 8' -- "$cur"))
            return
            ;;
    esac
    case $cur in
        --password-file=* | --target-directory=* | --wordlist=* | --recipients-file=* | --identity=* | --new-password-file=*)
            local option=${cur%%=*}
            cur=${cur#*=}
            [[ $option == --target-directory ]] && _filedir -d || _filedir
            return
            ;;
        --charset=* | --min-length=* | --max-length=* | --recipient=*)
            return
            ;;
        --work-factor=*)
            cur=${cur#*=}
            COMPREPLY=($(compgen -W '10 12 14 16 18 20 22' -- "$cur"))
            return
            ;;
        --jobs=*)
            cur=${cur#*=}
            COMPREPLY=($(compgen -W '1 2 3 4 5 6 7 8' -- "$cur"))
            return
            ;;
    esac
    # The words that are not options: the command, then SOURCE and TARGET, or SOURCE... and
    # DIRECTORY, or recover's FILE.
    local i command="" files=0 options_ended="" directory="" last=""
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            --) [[ $options_ended ]] && ((files++)) || options_ended=1 ;;
            --password-file | --jobs | --wordlist | --charset | --min-length | --max-length | --recipient | \
                --recipients-file | --work-factor | --identity | --new-password-file)
                [[ $options_ended ]] && ((files++)) || ((i++)) ;;
            --target-directory) [[ $options_ended ]] && ((files++)) || { directory=1; ((i++)); } ;;
            --target-directory=*) [[ $options_ended ]] && ((files++)) || directory=1 ;;
            -t | -[!-]*t) [[ $options_ended ]] && ((files++)) || { directory=1; ((i++)); } ;;
            -j | -[!-]*j | -i | -[!-]*i) [[ $options_ended ]] && ((files++)) || ((i++)) ;;
            -t?* | -[!-j]*t?*) [[ $options_ended ]] && ((files++)) || directory=1 ;;
            -?*) [[ $options_ended ]] && ((files++)) ;;
            *)
                if [[ -z $command ]]; then
                    command=${words[i]}
                else
                    ((files++))
                    last=${words[i]}
                fi
                ;;
        esac
    done

    if [[ $cur == -* && ! $options_ended ]]; then
        if [[ $command == recover ]]; then
            COMPREPLY=($(compgen -W '-q --quiet -j --jobs= --charset= --min-length= --max-length= --wordlist=
                --help --version --' -- "$cur"))
        else
            local age=""
            [[ $command == encrypt ]] && age="--age --recipient= --recipients-file= -a --armor --work-factor="
            [[ $command == decrypt ]] && age="-i --identity="
            [[ $command == upgrade ]] && age="--new-password-file= --remove-original --work-factor="
            COMPREPLY=($(compgen -W "-f --force -q --quiet -r --recursive -t --target-directory= -j --jobs=
                --password-file= --help --version -- $age" -- "$cur"))
        fi
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
        return
    fi
    if [[ -z $command ]]; then
        COMPREPLY=($(compgen -W 'encrypt decrypt upgrade recover' -- "$cur"))
        return
    fi
    if [[ $command == recover ]]; then
        [[ $files -eq 0 ]] && _filedir vlq
        return
    fi
    if [[ $command == upgrade ]]; then
        _filedir vlq
        return
    fi
    # With -t every operand is a SOURCE; without, more than two make sense only into a folder.
    if [[ $directory ]]; then
        [[ $command == decrypt ]] && _filedir '@(vlq|age)' || _filedir
        return
    fi
    case $command:$files in
        decrypt:0) _filedir '@(vlq|age)' ;;
        encrypt:0 | encrypt:1 | decrypt:1) _filedir ;;
        *) [[ $files -gt 2 || -d $last ]] && _filedir ;;
    esac
}
complete -F _veltrane_cli veltrane-cli
