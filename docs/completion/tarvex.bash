# bash completion for tarvex: verbs, their options, and the entry names of the archive named.

# The names are the archive's own bytes: they are only ever compared and quoted here, never
# handed to compgen -W or eval, which would expand them.

_tarvex_entries() {
  # The names as list prints them, each once.
  tarvex list -- "$1" 2>/dev/null | cut -f6 | LC_ALL=C sort -u
}

# What the shell will make of the word being completed, without expanding anything: sets
# _tarvex_text to its text with quotes and backslashes removed, _tarvex_quote to the quote left
# open at its end (if any) and _tarvex_kept to the length of the text before that quote, which
# readline keeps and completes after.
_tarvex_dequote() {
  local word=$1 text="" quote="" kept=0 c i
  for ((i = 0; i < ${#word}; i++)); do
    c=${word:i:1}
    if [[ $quote == "'" ]]; then
      if [[ $c == "'" ]]; then quote=""; else text+=$c; fi
    elif [[ $quote == '"' ]]; then
      if [[ $c == '"' ]]; then
        quote=""
      elif [[ $c == \\ && ${word:i+1:1} == [\"\\\$\`] ]]; then
        text+=${word:i+1:1}
        ((++i))
      else
        text+=$c
      fi
    elif [[ $c == "'" || $c == '"' ]]; then
      quote=$c
      kept=${#text}
    elif [[ $c == \\ ]]; then
      text+=${word:i+1:1}
      ((++i))
    else
      text+=$c
    fi
  done
  _tarvex_text=$text _tarvex_quote=$quote _tarvex_kept=$kept
}

# Offers the entries whose names start with the word being completed, as the words that select
# them: an all-digit name would be read as an index, so its first digit is written \x3N.
_tarvex_complete_entries() {
  local LC_ALL=C _tarvex_text _tarvex_quote _tarvex_kept name entry rest word
  _tarvex_dequote "$2"
  while IFS= read -r name; do
    entry=$name
    [[ $name =~ ^[0-9]+$ ]] && entry="\\x3${name:0:1}${name:1}"
    # Typed as list prints it, such a name is still offered, unless readline keeps the typed
    # digits in front of a quote, which would leave them an index.
    if [[ $entry != "$_tarvex_text"* ]] &&
      ! [[ $name == "$_tarvex_text"* && $_tarvex_kept == 0 ]]; then
      continue
    fi
    rest=${entry:_tarvex_kept}
    case $_tarvex_quote in
      "'") word=${rest//"'"/"'\''"} ;;
      '"')
        word=${rest//\\/\\\\}
        word=${word//\$/\\\$}
        word=${word//\`/\\\`}
        word=${word//\"/\\\"}
        word=${word//!/\"\\!\"}
        ;;
      *)
        # Readline also breaks words at these, unless they are quoted.
        printf -v word %q "$entry"
        word=${word//:/\\:}
        word=${word//=/\\=}
        word=${word//@/\\@}
        ;;
    esac
    if [[ -n $_tarvex_quote ]]; then
      # Readline closes the quote after the offer unless the line then ends in that quote, and
      # drops the open quote when the offer starts with it.
      [[ $word == "" || $word == *"$_tarvex_quote" ]] && word+=$_tarvex_quote
      [[ $word == "$_tarvex_quote"* ]] && word=$_tarvex_quote$word
    fi
    COMPREPLY+=("$word")
  done < <(_tarvex_entries "$1")
}

_tarvex() {
  local cur prev words cword
  _init_completion || return

  local verbs="list extract cat grep export check info diff import add delete rename move paste compact
    pack decode demo"
  if ((cword == 1)); then
    mapfile -t COMPREPLY < <(compgen -W "$verbs help --help --version" -- "$cur")
    return
  fi
  if [[ ${words[1]} == help ]]; then
    ((cword == 2)) && mapfile -t COMPREPLY < <(compgen -W "$verbs" -- "$cur")
    return
  fi

  local verb=${words[1]} options=""
  case $verb in
    list | check | info | diff) options="--json" ;;
    cat) options="--name --index -i --ignore-case" ;;
    grep) options="-l --files-with-matches -c --count -a --all-entries --name --index -i --ignore-case" ;;
    extract | export) options="-o --force --no-clobber --name --index -i --ignore-case" ;;
    compact) options="-o --force --no-clobber --dry-run" ;;
    import) options="--yes --dry-run --name --index -i --ignore-case" ;;
    add) options="--name --dry-run" ;;
    delete | rename | move) options="--dry-run --name --index -i --ignore-case" ;;
    paste) options="--plain --keep-palette --dither --yes --dry-run --name --index -i --ignore-case" ;;
    pack)
      options="--all --changed-from --yes --add-missing --force --no-clobber --dry-run --name"
      options+=" --index -i --ignore-case"
      ;;
    decode) options="--bmp --pcx -o --force --no-clobber" ;;
    demo) options="--force --no-clobber" ;;
    *) return ;;
  esac
  options+=" --quiet --verbose"

  if [[ $prev == --changed-from ]]; then
    _filedir '@(dir|DIR)'
    return
  fi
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

  # The operands so far, without options and the files after -o and --changed-from.
  local operands=() i
  for ((i = 2; i < cword; i++)); do
    case ${words[i]} in
      -o | --changed-from) ((i++)) ;;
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

  # grep's first operand is its PATTERN, which nothing can offer.
  if [[ $verb == grep ]]; then
    ((${#operands[@]} == 0)) && [[ $prev != --name ]] && return
    operands=("${operands[@]:1}")
  fi

  local archive=${operands[0]-}
  local entries=no
  case $verb in
    extract | export | cat | grep | import | paste | pack | delete | rename | move)
      [[ $prev == --name ]] && entries=yes
      ;;
  esac
  case $verb in
    extract | export | cat | grep | delete) ((${#operands[@]} >= 1)) && entries=yes ;;
    import | paste | rename | move) ((${#operands[@]} == 1)) && entries=yes ;;
    pack) [[ ${words[2]} == build ]] && ((${#operands[@]} >= 2)) && entries=yes ;;
  esac
  if [[ $entries == yes && -f $archive ]]; then
    COMPREPLY=()
    _tarvex_complete_entries "$archive" "$cur"
    return
  fi
  # A new entry's name, and a position, are the user's to type.
  case $verb in
    rename | move) ((${#operands[@]} >= 2)) && return ;;
    add) [[ $prev == --name ]] && return ;;
  esac
  if ((${#operands[@]} == 0)) || { [[ $verb == diff ]] && ((${#operands[@]} == 1)); }; then
    case $verb in
      decode) _filedir '@(bmp|BMP|pcx|PCX)' ;;
      *) _filedir '@(dir|DIR)' ;;
    esac
    return
  fi
  _filedir
}

complete -F _tarvex tarvex
