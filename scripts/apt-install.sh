# Sourced by scripts/deps.sh and scripts/deps-windows.sh: apt_install_missing
# installs, with apt-get, those of the packages it is given that this Debian
# machine does not have yet, and nothing when all are there. Only installing
# needs root: it runs apt-get as root, or through sudo for another user; a
# user with neither is told, in one line, what is missing and what to run as
# root, and the script ends with exit code 1 before it changes anything.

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
  $sudo apt-get update -qq
  # sudo clears the environment: the variable goes through env.
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}
