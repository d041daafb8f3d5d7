# usage: . scripts/jobs.sh (a script in scripts/ that builds sources it so)
# build_jobs prints how many compilers a build may run at once: one a core,
# fewer where memory would run short. A test program's largest unity source
# takes the compiler up to 2 GiB under the sanitizers (1.2 GiB is usual), and
# on a machine without swap a build that runs out of memory stalls for a long
# time or loses a compiler to the kernel. JABWELL_BUILD_LANES, set by .ci/run
# to the builds it runs side by side, shares the memory out among them.

# Run rather than sourced, it says so (and answers --help).
if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
  . "$(dirname "$0")/usage.sh"
  usage_help "$@"
  usage_error "is sourced by the scripts that build, not run"
fi

# The memory the kernel says a new process may take, in KiB (empty where it
# does not say).
mem_available_kb() {
  awk '/^MemAvailable:/ { print $2 }' /proc/meminfo 2>/dev/null || true
}

build_jobs() {
  local cores kb lanes n per=1700000  # KiB a compiler may need
  cores="$(nproc)"
  kb="$(mem_available_kb)"
  lanes="${JABWELL_BUILD_LANES:-1}"
  case "$kb" in '' | *[!0-9]*) echo "$cores"; return ;; esac
  case "$lanes" in '' | *[!0-9]* | 0) lanes=1 ;; esac
  n=$(( kb / lanes / per ))
  [ "$n" -ge 1 ] || n=1
  [ "$n" -le "$cores" ] || n="$cores"
  echo "$n"
}
