# bash completion for quorvel-cli. Commands and options are read from the program's own --help,
# so completion follows the installed version without a list to keep here.

_quorvel_cli_commands()
{
    "$1" --help 2>/dev/null | awk '/^Commands:/ { on = 1; next } /^$/ { on = 0 } on && /^  [a-z]/ { print $1 }'
}

# Long and short options of one command (or of the program when no command is given).
_quorvel_cli_options()
{
    "$@" --help 2>/dev/null | awk '/^  -/ { for (i = 1; i <= NF; i++) { w = $i; sub(/,$/, "", w); if (w ~ /^-/) print w; else break } }'
}

_quorvel_cli()
{
    local cur prev words cword
    _init_completion || return

    local cli=${words[0]} command="" i
    for ((i = 1; i < cword; i++)); do
        if [[ ${words[i]} != -* ]]; then
            command=${words[i]}
            break
        fi
    done

    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W "$(_quorvel_cli_options "$cli")" -- "$cur")
        else
            mapfile -t COMPREPLY < <(compgen -W "$(_quorvel_cli_commands "$cli")" -- "$cur")
        fi
        return
    fi

    case $prev in
        --type)
            mapfile -t COMPREPLY < <(compgen -W "Crp CrpTxT Rtf TxT" -- "$cur")
            return
            ;;
        --format)
            mapfile -t COMPREPLY < <(compgen -W "text rtf json" -- "$cur")
            return
            ;;
        --to-dir)
            _filedir -d
            return
            ;;
        --password-fd | --codepage | --older-structure | --note)
            return
            ;;
    esac

    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$(_quorvel_cli_options "$cli" "$command")" -- "$cur")
        return
    fi
    _filedir
}

complete -F _quorvel_cli quorvel-cli
