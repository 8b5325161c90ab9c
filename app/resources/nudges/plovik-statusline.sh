#!/bin/bash
# plovik-statusline.sh: Plovik's status line for Claude Code. Installed by Plovik; an update replaces it.
#
# Prints one line: the model; the chat's size with its level (amber: finish this task, then hand off; red:
# write a hand-off, then /clear); when the chat is big and its saved copy has expired, a note that the next
# reply re-saves it all; the chat's dollars as Claude Code estimates them; and the 5-hour and weekly limit
# percentages when Claude Code passes them. The size is the newest reply's input, cache read and cache write,
# read from the end of the chat's log. With "log_limits" on, it also records the limit percentages in
# state/limits.jsonl, one line a minute at most.

case ${BASH_SOURCE[0]} in
    */*) here=${BASH_SOURCE[0]%/*} ;;
    *) here=. ;;
esac
IFS= read -r -d '' input
if ! . "$here/plovik-lib.sh" 2>/dev/null || ! plovik_have_jq; then
    printf '%s\n' 'Plovik status line: install jq to see the chat size'
    exit 0
fi

STATUS_FILTER='
($input | try fromjson catch null) as $in
| if ($in | type) != "object" then "Plovik status line: no status input from Claude Code\n\n0" else
  ($cfgtext | plovik_config) as $cfg
  | plovik_chat as $chat
  | if $chat.more then "more" else
  (now | floor) as $now
  | ($chat.ctx | plovik_k) as $k
  | (if $cfg.colors then {ok: "\u001b[32m", amber: "\u001b[33m", red: "\u001b[31m", off: "\u001b[0m"}
     else {ok: "", amber: "", red: "", off: ""} end) as $ink
  | (if $k >= $cfg.red_k then "red" elif $k >= $cfg.amber_k then "amber" else "ok" end) as $level
  | {ok: "\u25cf \($k)K", amber: "\u25cf AMBER \($k)K: finish this task, then hand off",
     red: "\u25cf RED \($k)K: write a hand-off, then /clear"}[$level] as $size
  | (if $chat.t == null then null else ($now - $chat.t) / 60 end) as $away
  | ($cfg.idle_warn and $chat.ctx > $cfg.comeback_k * 1000 and $away != null and $away > $chat.ttl) as $expired
  | ($away // 0 | floor) as $idle
  # The model name is text from Claude Code: a control character in it (a line feed, a terminal escape)
  # would break the one line that the status line is.
  | ($in.model | if type == "object" then (.display_name // .id) else . end | plovik_text
     | if . == null then null else gsub("\\p{Cc}"; "") end) as $model
  | ($in.rate_limits | plovik_member("five_hour") | plovik_member("used_percentage") | plovik_number) as $five
  | ($in.rate_limits | plovik_member("seven_day") | plovik_member("used_percentage") | plovik_number) as $seven
  | ($in.cost | plovik_member("total_cost_usd") | plovik_number) as $usd
  | [ $model,
      (if $chat.unreadable then "Plovik cannot read this chat log"
       else $ink[$level] + $size + $ink.off
            + (if $expired then $ink.red + " | saved chat expired (\($idle | plovik_away)): next reply re-saves\u2026 Hand off instead?" + $ink.off
               else "" end) end),
      (if $usd != null then $usd | plovik_money else null end),
      ([ (if $five != null then "5h \($five | round)%" else empty end),
         (if $seven != null then "7d \($seven | round)%" else empty end) ] | join(" \u00b7 "))
    ] | map(select(. != null and . != "")) | join(" | ") as $line
  | (if $cfg.log_limits and ($five != null or $seven != null) then
       {t: $now}
       + (if $in.session_id | type == "string" then {session: $in.session_id} else {} end)
       + (if $five != null then {five_hour: $five} else {} end)
       + (if $seven != null then {seven_day: $seven} else {} end)
       + (if $chat.found then {ctx: $chat.ctx} else {} end) | tojson
     else "" end) as $record
  | "\($line)\n\($record)\n\($now)"
  end end'

plovik_transcript "$input"
plovik_config_args
# The input goes to jq on its standard input: as an argument it could pass the system's limit on one argument's
# length (128 KiB on Linux).
plovik_run "$PLOVIK_TRANSCRIPT" --rawfile input /dev/stdin "${PLOVIK_CONFIG_ARGS[@]}" "$PLOVIK_JQ_LIB $STATUS_FILTER"
out=$PLOVIK_OUT
line=${out%%$'\n'*}
rest=${out#*$'\n'}
record=${rest%%$'\n'*}
now=${rest#*$'\n'}
# Three lines, the last a time in seconds, or something went wrong.
case $now in
    '' | *[!0-9]*)
        printf '%s\n' 'Plovik status line: something went wrong reading this chat'
        exit 0
        ;;
esac
printf '%s\n' "$line"

# One limits line a minute at most, also when several chats draw their status lines at once: the last line's
# time is checked, and checked again under a lock before appending. That time is kept in limits.stamp too, read
# without starting a process; the file's own last line counts when the stamp is missing or older than it, or
# the file is gone.
limits=$PLOVIK_STATE/limits.jsonl
stamp=$PLOVIK_STATE/limits.stamp
limits_due() {
    local last= t=
    if [ -f "$stamp" ] && [ -f "$limits" ] && ! [ "$limits" -nt "$stamp" ]; then
        IFS= read -r t <"$stamp" 2>/dev/null
    fi
    case $t in
        '' | *[!0-9]*)
            last=$(tail -n 1 "$limits" 2>/dev/null) || last=
            case $last in '{"t":'[0-9]*) ;; *) return 0 ;; esac
            t=${last#\{\"t\":}
            t=${t%%[!0-9]*}
            ;;
    esac
    [ $((now - t)) -ge 60 ] || [ $((now - t)) -lt 0 ]
}
if [ -n "$record" ] && limits_due; then
    lock=$PLOVIK_STATE/limits.lock
    [ -d "$PLOVIK_STATE" ] || mkdir -p "$PLOVIK_STATE" 2>/dev/null
    if mkdir "$lock" 2>/dev/null; then
        limits_due && printf '%s\n' "$record" 2>/dev/null >>"$limits" && printf '%s\n' "$now" 2>/dev/null >"$stamp"
        rmdir "$lock" 2>/dev/null
    elif [ -n "$(find "$lock" -maxdepth 0 -mmin +2 2>/dev/null)" ]; then
        rmdir "$lock" 2>/dev/null  # left by a status line that was stopped halfway; the next call records
    fi
fi
exit 0
