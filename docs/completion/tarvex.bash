# bash completion for tarvex: verbs, their options, and the entry names of the archive named.

_tarvex_entries() {
  # The names as list prints them, each once.
  tarvex list -- "$1" 2>/dev/null | cut -f6 | sort -u
}

_tarvex() {
  local cur prev words cword
  _init_completion || return

  local verbs="list extract export check import paste compact pack decode demo"
  if ((cword == 1)); then
    mapfile -t COMPREPLY < <(compgen -W "$verbs --help --version" -- "$cur")
    return
  fi

  local verb=${words[1]} options=""
  case $verb in
    list | check) options="--json" ;;
    extract | export | compact) options="-o" ;;
    import) options="--yes" ;;
    paste) options="--plain --yes" ;;
    pack) options="--all --yes" ;;
    decode) options="--bmp --pcx -o" ;;
    demo) options="--force" ;;
    *) return ;;
  esac

  if [[ $prev == -o ]]; then
    case $verb in
      extract | export) _filedir -d ;;
      decode) _filedir png ;;
      *) _filedir ;;
    esac
    return
  fi
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options --help --" -- "$cur")
    return
  fi

  # The operands so far, without options and the file after -o.
  local operands=() i
  for ((i = 2; i < cword; i++)); do
    case ${words[i]} in
      -o) ((i++)) ;;
      -*) ;;
      *) operands+=("${words[i]}") ;;
    esac
  done

  if [[ $verb == pack ]]; then
    if ((${#operands[@]} == 0)); then
      mapfile -t COMPREPLY < <(compgen -W "build apply" -- "$cur")
      return
    fi
    operands=("${operands[@]:1}")
  fi

  local archive=${operands[0]-}
  local entries=no
  case $verb in
    extract | export) ((${#operands[@]} >= 1)) && entries=yes ;;
    import | paste) ((${#operands[@]} == 1)) && entries=yes ;;
    pack) [[ ${words[2]} == build ]] && ((${#operands[@]} >= 2)) && entries=yes ;;
  esac
  if [[ $entries == yes && -f $archive ]]; then
    local IFS=$'\n'
    mapfile -t COMPREPLY < <(compgen -W "$(_tarvex_entries "$archive")" -- "$cur")
    return
  fi
  if ((${#operands[@]} == 0)); then
    case $verb in
      decode) _filedir '@(bmp|BMP|pcx|PCX)' ;;
      *) _filedir '@(dir|DIR)' ;;
    esac
    return
  fi
  _filedir
}

complete -F _tarvex tarvex
