# bash completion for the window program veltrane: its options and file names (only .vlq files
# and folders after --decrypt).
_veltrane()
{
    local cur prev words cword
    _init_completion || return

    local i mode="" options_ended=""
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            --) options_ended=1 ;;
            --encrypt | --decrypt) [[ $options_ended ]] || mode=${words[i]} ;;
        esac
    done
    if [[ $cur == -* && ! $options_ended ]]; then
        COMPREPLY=($(compgen -W '-h --help --version --encrypt --decrypt --' -- "$cur"))
        return
    fi
    # The files belong to the last --encrypt or --decrypt before them.
    [[ $mode == --decrypt ]] && _filedir vlq || _filedir
}
complete -F _veltrane veltrane
