#!/usr/bin/env bash
# Fails when an include climbs a layer. The folders of app/, from the bottom: platform and config
# (the theme; the two use each other), models, services, providers, widgets, screens; l10n stands
# alone; utils holds small helpers at the bottom and the desktop start-up (desktop_init) at the
# top, beside the files at the root of app/. Models, services and providers use no Qt Widgets or
# Qt WebEngine; app/ reaches a plugin through its channel header only (or the interfaces
# library's own software_renderer.h and site_name.h); engine/ and plugins/
# include nothing of app/. The build holds the same folders apart (app/CMakeLists.txt).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

declare -A allowed=(
  [platform]="platform config"
  [config]="config platform"
  [l10n]="l10n"
  [utils]="utils"
  [models]="models platform utils"
  [services]="services models platform utils"
  [providers]="providers services models platform utils l10n"
  [widgets]="widgets providers services models platform config utils l10n"
  [screens]="screens widgets providers services models platform config utils l10n"
  [startup]="*"
  [root]="*"
)
# The layers that build without Qt Widgets.
no_widgets=" models services providers utils "

# The layer of a path inside app/.
layer_of() {
  case "$1" in
    app/utils/desktop_init.*) echo startup ;;
    app/*/*) local rest="${1#app/}"; echo "${rest%%/*}" ;;
    *) echo root ;;
  esac
}

qt_widgets_dir="$(ls -d /usr/include/*/qt6/QtWidgets /usr/include/qt6/QtWidgets 2>/dev/null | head -n 1 || true)"
failures=0
fail() {
  echo "$1: $2" >&2
  failures=$((failures + 1))
}

while IFS= read -r file; do
  layer="$(layer_of "$file")"
  if [[ -z "${allowed[$layer]+set}" ]]; then
    fail "$file" "the folder is not one of the known layers (add it to scripts/check-layers.sh)"
    continue
  fi
  while IFS=: read -r line text; do
    if [[ "$text" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
      target="${BASH_REMATCH[1]}"
      case "$target" in
        */../*|../*) fail "$file:$line" "\"$target\": include from the source root, not with ../"; continue ;;
        app/*) ;;
        plugins/*/*_channel.h | plugins/software_renderer.h | plugins/site_name.h | engine/* | settings/*) continue ;;
        plugins/*) fail "$file:$line" "\"$target\": app/ reaches a plugin through its channel header only"; continue ;;
        */*) fail "$file:$line" "\"$target\": outside what app/ may include"; continue ;;
        *) target="$(dirname "$file")/$target" ;;  # beside the including file
      esac
      [[ "${allowed[$layer]}" == "*" ]] && continue
      to="$(layer_of "$target")"
      [[ " ${allowed[$layer]} " == *" $to "* ]] ||
        fail "$file:$line" "\"${BASH_REMATCH[1]}\" climbs from $layer to $to"
    elif [[ "$text" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
      header="${BASH_REMATCH[1]}"
      [[ "$no_widgets" == *" $layer "* ]] || continue
      if [[ "$header" == QtWidgets/* || "$header" == QtWebEngine* || "$header" == QWebEngine* ||
            ( -n "$qt_widgets_dir" && "$header" == Q* && -e "$qt_widgets_dir/$header" ) ]]; then
        fail "$file:$line" "<$header>: $layer builds without Qt Widgets and Qt WebEngine"
      fi
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include' "$file" || true)
done < <(find app -type f \( -name '*.cpp' -o -name '*.h' \) | LC_ALL=C sort)

# Below app/: the engine and the plugins know nothing of the application.
while IFS=: read -r file line text; do
  fail "$file:$line" "${text#*include } : engine/ and plugins/ include nothing of app/"
done < <(grep -rn --include='*.cpp' --include='*.h' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"app/' engine plugins || true)

if ((failures > 0)); then
  echo "check-layers: $failures include(s) climb a layer" >&2
  exit 1
fi
echo "check-layers: every include keeps to its layer"
