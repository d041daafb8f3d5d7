# usage: . scripts/usage.sh (a script in scripts/ sources it so: . "$(dirname "$0")/usage.sh")
# Sourced by every script in scripts/ before it installs or builds anything,
# so that all of them answer alike:
#   -h or --help: the script's usage on standard output, exit code 0;
#   an option it does not know, or arguments it cannot take: one line on
#   standard error, "scripts/NAME: ...", exit code 2.
# The usage is the script's head comment (its comment lines after the first
# line), which begins with its "usage:" line. The functions:
#   usage                  prints it
#   usage_none ARGS...     for a script that takes no arguments: answers
#                          -h/--help, refuses anything else
#   usage_help ARGS...     answers -h/--help among the arguments (before a
#                          "--", past which they are another program's)
#   usage_unknown ARG      refuses ARG, an option or a word the script does
#                          not know
#   usage_count N WHAT ARGS...
#                          for a script of N words: answers -h/--help,
#                          refuses an option and another count ("takes WHAT")
#   usage_value ARGS...    refuses the option $1 when no value follows it
#   usage_choice WHAT WORD CHOICES...
#                          refuses WORD, an option or none of the CHOICES
#                          (the script's WHATs: harnesses, steps, ...)
#   usage_error TEXT       refuses with TEXT

# (By the shell alone: deps.sh runs on a PATH that may hold little.)
usage_name="scripts/${0##*/}"

usage() {
  awk 'NR == 1 && /^#!/ { next } /^#/ { sub(/^# ?/, ""); print; next } { exit }' "$0"
}

usage_error() {
  echo "$usage_name: $1 (see $usage_name --help)" >&2
  exit 2
}

usage_unknown() {
  if [[ "$1" == -* ]]; then
    usage_error "unknown option $1"
  fi
  usage_error "unexpected argument '$1'"
}

usage_value() {
  [ $# -ge 2 ] || usage_error "$1 takes a value"
}

usage_choice() {
  local what="$1" word="$2"
  shift 2
  [[ "$word" != -* ]] || usage_unknown "$word"
  [[ " $* " == *" $word "* ]] || usage_error "no $what '$word': there are $*"
}

usage_help() {
  local word
  for word in "$@"; do
    [ "$word" != -- ] || return 0
    if [[ "$word" == -h || "$word" == --help ]]; then
      usage
      exit 0
    fi
  done
}

usage_count() {
  local count="$1" what="$2"
  shift 2
  usage_help "$@"
  [[ "${1:-}" != -* ]] || usage_unknown "$1"
  [ $# -eq "$count" ] || usage_error "takes $what"
}

usage_none() {
  usage_help "$@"
  [ $# -eq 0 ] || usage_unknown "$1"
}

# Run rather than sourced, it says so (and answers --help).
if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
  usage_help "$@"
  usage_error "is sourced by the other scripts, not run"
fi
