# apt.sh — installing Debian packages, for the scripts that need them (setup, web, test-package).
# Sourced, not run:  . scripts/apt.sh
#   apt_get ARGUMENTS...       apt-get as root (or through sudo), without questions, and one at a
#                              time on a shared machine: every caller takes /tmp/apt.lock first
#                              and waits up to 5 minutes for dpkg's own lock
#   install_missing PACKAGE... installs those of the packages that are not installed yet
# Errors: apt-get's own; a script under set -e ends with its status.

apt_get() {
  if [ "$(id -u)" -eq 0 ]; then apt_as_root=""; else apt_as_root="sudo"; fi
  $apt_as_root env DEBIAN_FRONTEND=noninteractive flock /tmp/apt.lock \
    apt-get -o DPkg::Lock::Timeout=300 -y -q "$@"
}

install_missing() {
  apt_missing=""
  for apt_package in "$@"; do
    dpkg -s "$apt_package" >/dev/null 2>&1 || apt_missing="$apt_missing $apt_package"
  done
  if [ -n "$apt_missing" ]; then
    echo "Installing:$apt_missing"
    apt_get update -qq
    # shellcheck disable=SC2086  # one word per package
    apt_get install -qq $apt_missing >/dev/null
  fi
}
