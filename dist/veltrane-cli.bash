# bash completion for veltrane-cli: the commands, the options, and file names for the rest
# (only .vlq files and folders for the source of decrypt, as the window offers them).
_veltrane_cli()
{
    local cur prev words cword
    _init_completion -n = || return

    case $prev in
        --password-file)
            _filedir
            return
            ;;
    esac
    if [[ $cur == --password-file=* ]]; then
        cur=${cur#*=}
        _filedir
        return
    fi
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '-f --force -q --quiet --password-file= --help --version --' -- "$cur"))
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
        return
    fi

    # The words that are not options: the command, then SOURCE and TARGET.
    local i command="" files=0 options_ended=""
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            --) [[ $options_ended ]] && ((files++)) || options_ended=1 ;;
            --password-file) [[ $options_ended ]] && ((files++)) || ((i++)) ;;
            -?*) [[ $options_ended ]] && ((files++)) ;;
            *)
                if [[ -z $command ]]; then
                    command=${words[i]}
                else
                    ((files++))
                fi
                ;;
        esac
    done

    if [[ -z $command ]]; then
        COMPREPLY=($(compgen -W 'encrypt decrypt' -- "$cur"))
        return
    fi
    case $command:$files in
        decrypt:0) _filedir vlq ;;
        encrypt:0 | encrypt:1 | decrypt:1) _filedir ;;
    esac
}
complete -F _veltrane_cli veltrane-cli
