# Starts private Xvfb displays and stops them on exit.
# Usage: source scripts/lib/xvfb.sh
#   start_xvfb [WIDTHxHEIGHT]: one display, exported as DISPLAY.
#   start_xvfb_displays COUNT FILE [WIDTHxHEIGHT]: COUNT displays, the
#     first exported as DISPLAY, all of them written to FILE as CTest's
#     "displays" resources (a display's id is its number).
XVFB_PIDS=()
trap 'kill "${XVFB_PIDS[@]}" 2>/dev/null || true' EXIT

# Starts one display; its number goes to XVFB_NUMBER.
new_xvfb() {
  local size=$1 numberfile
  numberfile=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$numberfile" >/dev/null 2>&1 &
  XVFB_PIDS+=($!)
  for _ in $(seq 100); do [ -s "$numberfile" ] && break; sleep 0.1; done
  XVFB_NUMBER=$(head -n1 "$numberfile")
  rm -f "$numberfile"
  if [ -z "$XVFB_NUMBER" ]; then
    echo "Xvfb did not start" >&2
    return 1
  fi
}

start_xvfb() {
  new_xvfb "${1:-1280x1024}" || return 1
  export DISPLAY=":$XVFB_NUMBER"
}

start_xvfb_displays() {
  local count=$1 resource_file=$2 size=${3:-1280x1024} resources=()
  for _ in $(seq "$count"); do
    new_xvfb "$size" || return 1
    resources+=("{\"id\": \"$XVFB_NUMBER\", \"slots\": 1}")
    [ -n "${DISPLAY_SET:-}" ] || { export DISPLAY=":$XVFB_NUMBER"; DISPLAY_SET=1; }
  done
  unset DISPLAY_SET
  printf '{"version": {"major": 1, "minor": 0}, "local": [{"displays": [%s]}]}\n' \
    "$(IFS=,; echo "${resources[*]}")" >"$resource_file"
}
