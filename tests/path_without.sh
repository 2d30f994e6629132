# shellcheck shell=bash
# The set-up checks' folders of commands (recipes_check.sh, setup_check.sh);
# sourced by both, after they have made $work.
#
#   work=FOLDER    where the folders go (the caller sets it first)

# A folder of commands standing for the system's, without the named ones.
path_without() {
  local bin dir f name
  # shellcheck disable=SC2154  # the caller's
  bin=$work/bin-$(echo "$*" | tr ' +' '-p')
  mkdir -p "$bin"
  for dir in /usr/local/sbin /usr/local/bin /usr/sbin /usr/bin /sbin /bin; do
    for f in "$dir"/*; do
      name=${f##*/}
      if [ ! -x "$f" ] || [ -e "$bin/$name" ]; then continue; fi
      case " $* " in *" $name "*) continue ;; esac
      ln -s "$f" "$bin/$name"
    done
  done
  echo "$bin"
}
