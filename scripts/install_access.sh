# How the set-up scripts (setup.sh, windows.sh) may install what is missing;
# sourced by both, so that both say the same where they cannot.
#
#   install_access WHAT PACKAGES
#
# Sets sudo to "" (root) or "sudo" (anyone else) for the apt-get commands.
# Where nothing can be installed (no apt-get, or not root and no sudo), it
# says in one line, through the caller's say, what is missing (WHAT) and
# which packages to install by hand (PACKAGES), and ends the script with
# status 2: a set-up that cannot go on is not a build failure.
install_access() {
  local what=$1 packages=$2
  if ! command -v apt-get >/dev/null 2>&1; then
    say "missing $what; no apt-get to install them: install them by hand (Debian's packages: $packages), then run again"
    exit 2
  fi
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      say "missing $what; not root and no sudo to install them: install the packages $packages by hand, then run again"
      exit 2
    fi
    sudo=sudo
  fi
}
