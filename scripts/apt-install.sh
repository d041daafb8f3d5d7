# usage: . scripts/apt-install.sh; apt_install_missing PACKAGE...
# Sourced by scripts/deps.sh and scripts/deps-windows.sh: apt_install_missing
# installs, with apt-get, those of the packages it is given that this Debian
# machine does not have yet, and nothing when all are there. Only installing
# needs root: it runs apt-get as root, or through sudo for another user; a
# user with neither is told, in one line, what is missing and what to run as
# root, and the script ends with exit code 1 before it changes anything.

# Run rather than sourced, it says so (and answers --help).
if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
  . "$(dirname "$0")/usage.sh"
  usage_help "$@"
  usage_error "is sourced by scripts/deps.sh and scripts/deps-windows.sh, not run"
fi

apt_install_missing() {
  local missing=() p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0

  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "jabwell: ${missing[*]} must be installed, which needs root, and this user is not root and has no sudo:" \
        "as root run: apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
      exit 1
    fi
    sudo="sudo"
  fi
  echo "jabwell: installing ${missing[*]}" >&2
  # What apt-get and debconf say on the way (progress, the templates they
  # extract) stays back, so that an install is the one line above; it is
  # shown when the install fails. sudo clears the environment: the variable
  # goes through env.
  local said status=0
  said="$({ $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"; } 2>&1)" ||
    status=$?
  if [ "$status" -ne 0 ]; then
    printf '%s\n' "$said" >&2
    echo "jabwell: installing ${missing[*]} failed (apt-get's words above)" >&2
    exit "$status"
  fi
}
