#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Only missing packages are installed; apt-get update runs once, and only then.
set -euo pipefail

packages=(
  # build
  g++ cmake ninja-build pkg-config
  # libraries: Qt 6 Widgets (GL headers its CMake files ask for), SQLite, RapidJSON;
  # ICU to generate the pinyin-initials table from a standard dictionary;
  # libsodium for Argon2id password hashes (a vetted implementation, not one of ours)
  qt6-base-dev libgl-dev libsqlite3-dev rapidjson-dev libicu-dev libsodium-dev
  # tests and benchmarks
  sqlite3 libgtest-dev libbenchmark-dev xvfb xauth
  # receipts printed to PDF are read back as text and counted in pages
  poppler-utils
  # Chinese text on screen
  fonts-noto-cjk
  # Qt's own texts (standard buttons, context menus) in Chinese
  qt6-translations-l10n
  # camera for book covers: Qt Multimedia and the GStreamer elements its default
  # back end uses for webcams (v4l2src, jpegenc from -good; videoconvert,
  # videoscale, appsink from -base)
  qt6-multimedia-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  # spreadsheets: .xlsx written by libxlsxwriter, read (and a result column
  # added in place) with libzip and expat; .xls read by FreeXL (our own
  # writer makes .xls files); the tests read our files back with python's
  # openpyxl and xlrd and make the office-suite-like ones with xlwt
  libxlsxwriter-dev libzip-dev libexpat1-dev libfreexl-dev
  python3 python3-openpyxl python3-xlrd python3-xlwt
  # `make package` and its test: CPack's DEB generator with dpkg-shlibdeps
  # (dpkg-dev, file), the menu entry's and metadata's validators
  dpkg-dev file desktop-file-utils appstream
  # `make fuzz`: clang with its libFuzzer and sanitizer runtimes (Debian's
  # clang 14); zlib for the target that zips its own packages
  clang libclang-rt-14-dev zlib1g-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
