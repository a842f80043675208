#!/usr/bin/env bash
# Installs the Debian packages Ruvo needs to build, run and test. Quiet and quick when all
# of them are already present; uses sudo when not run as root.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config
  qt6-base-dev libqt6opengl6-dev qt6-qpa-plugins
  libgl-dev libglu1-mesa-dev libegl-dev libgl1-mesa-dri
  libjpeg62-turbo-dev zlib1g-dev
  libfluidsynth-dev fluid-soundfont-gm
  xvfb xauth libxcb1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  gdb  # a hung test prints the stacks of its threads with it
  openbox xdotool wmctrl x11-utils imagemagick  # window tests: a real window manager, keys, screenshots
  libavcodec-dev libavformat-dev libswscale-dev libswresample-dev ffmpeg  # video export; ffprobe in tests
  libfreetype-dev fonts-dejavu-core  # the song's words on exported pictures
  librtmidi-dev jackd2  # MIDI devices; JACK's dummy driver in tests
  libebur128-dev sox  # loudness of rendered files
  libpulse-dev pulseaudio pulseaudio-utils libsndfile1-dev stress-ng fluidsynth  # sound server's stream; its tests and bench/dropout
  desktop-file-utils appstream  # validating the installed desktop files
  file lintian  # the Debian package: its library dependencies, and checking it
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq -o DPkg::Lock::Timeout=600 >/dev/null
$SUDO apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=600 "${missing[@]}" >/dev/null
