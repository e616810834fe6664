# bash completion for the window program veltrane: its options and file names (only .vlq and .age
# files and folders after --decrypt, only .vlq files and folders after --upgrade).
_veltrane()
{
    local cur prev words cword
    _init_completion || return

    local i mode="" options_ended=""
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            --) options_ended=1 ;;
            --encrypt | --decrypt | --upgrade) [[ $options_ended ]] || mode=${words[i]} ;;
        esac
    done
    if [[ $cur == -* && ! $options_ended ]]; then
        COMPREPLY=($(compgen -W '-h --help --version --encrypt --decrypt --upgrade --' -- "$cur"))
        return
    fi
    # The files belong to the last --encrypt, --decrypt or --upgrade before them.
    case $mode in
        --decrypt) _filedir '@(vlq|age)' ;;
        --upgrade) _filedir vlq ;;
        *) _filedir ;;
    esac
}
complete -F _veltrane veltrane
