# The Debian archive this machine's own apt installs its release from (sourced by scripts/setup.sh).
# The set-up fetches two things beside the machine's packages (the zlib source package and Debian
# 13's emulator) and takes them from the same archive the machine already uses, so a machine behind
# a local mirror or a caching proxy fetches them there too. apt reads its own configuration
# (sources.list and sources.list.d, one-line and deb822 files alike; APT_CONFIG is honoured).

# "URI SUITE" of the first deb entry for the release CODENAME (default: this machine's) with the
# component main, or nothing. A suite named by its alias ("oldstable") counts once apt has read
# that suite's Release file, whose Codename then names it.
debian_mirror() {
  local codename=${1:-$(. /etc/os-release && echo "${VERSION_CODENAME:-}")}
  [ -n "$codename" ] || return 0
  {
    apt-get indextargets --no-release-info --format '$(TARGET_OF) $(REPO_URI) $(RELEASE) $(COMPONENT) $(RELEASE)'
    apt-get indextargets --format '$(TARGET_OF) $(REPO_URI) $(RELEASE) $(COMPONENT) $(CODENAME)'
  } 2>/dev/null | awk -v codename="$codename" '$1 == "deb" && $4 == "main" && $5 == codename { print $2, $3; exit }'
}

# apt on a private sources list and state folder in FOLDER (sources.list written by the caller):
# the machine's own lists and sources stay as they are, the rest of its configuration (a proxy, its
# keyrings) applies. Run as root, apt's download sandbox user could not write into the folder.
private_apt() {  # FOLDER, apt-get arguments...
  local dir=$1; shift
  mkdir -p "$dir/lists/partial" "$dir/archives/partial" "$dir/parts"
  apt-get -q -o "Dir::Etc::sourcelist=$dir/sources.list" -o "Dir::Etc::sourceparts=$dir/parts" \
    -o "Dir::State::Lists=$dir/lists" -o "Dir::Cache::Archives=$dir/archives" \
    -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache=" \
    -o "APT::Architectures=$(dpkg --print-architecture)" -o APT::Sandbox::User=root "$@"
}
