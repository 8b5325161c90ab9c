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
# Claude Code writes the input into a pipe, from which "read -d ''" takes one byte per system call; -N reads it in
# blocks.
input=
while IFS= read -r -N 1048576 chunk; do input+=$chunk; done
input+=$chunk
if ! . "$here/plovik-lib.sh" 2>/dev/null || ! plovik_have_jq; then
    printf '%s\n' 'Plovik status line: install jq to see the chat size'
    exit 0
fi

# jq decodes and works out the numbers; the shell puts the line together. The fields, in order: the time now
# (seconds), the level ("ok", "amber", "red", or "unreadable"), the size in thousands of tokens, the minutes
# away when the saved copy of a big chat has expired (empty otherwise), the model, the dollars, the 5-hour and
# weekly percentages rounded and as read (JSON), the session id (JSON), the size when the log has a reply, the
# "colors" and "log_limits" switches, and the newest reply's time (seconds) and how long its saved copy lasts
# (minutes).
STATUS_FILTER='
[$input | fromjson? | objects][0] as $in
| if $in == null then "noinput" else
  plovik_chat as $chat
  | if $chat.more then $chat.more else
  ($cfgtext | plovik_config) as $cfg
  | (now | floor) as $now
  | ($chat.c / 1000 | floor) as $k
  | (if $chat.t then ($now - $chat.t) / 60 else null end) as $away
  # A reading is a share of a limit from 0 to 1,000 %: one taken just as a stop comes passes 100. Anything else
  # (jq reads 1e400 as the largest double) is no reading, neither shown nor stored. -0 is made 0 (+ 0), since jq
  # would show and store its minus sign.
  | [plovik_number($in.rate_limits.five_hour.used_percentage) | select(. >= 0 and . <= 1000) + 0][0] as $five
  | [plovik_number($in.rate_limits.seven_day.used_percentage) | select(. >= 0 and . <= 1000) + 0][0] as $seven
  | [ $now,
      if $chat.u then "unreadable" elif $k >= ($cfg.red_k | plovik_whole(150)) then "red"
      elif $k >= ($cfg.amber_k | plovik_whole(100)) then "amber" else "ok" end,
      $k,
      if ($cfg.idle_warn | plovik_switch(true)) and $away > $chat.ttl and $chat.c > ($cfg.comeback_k | plovik_whole(100)) * 1000
      then $away | floor else null end,
      # The model name is text from Claude Code: a control character in it (a line feed, a terminal escape)
      # would break the one line that the status line is.
      ([$in.model | .display_name? // .id? // . | strings | splits("\\p{Cc}")] | add),
      # Dollars only for a cost that can be one: not negative, and written to the cent (under 2^53 cents).
      ([plovik_number($in.cost.total_cost_usd) | select(. >= 0 and . < 90071992547409.92)][0] | if . then plovik_money else null end),
      ($five | if . then round else null end), ($seven | if . then round else null end), $five, $seven,
      [$in.session_id | strings | tojson][0],
      (if $chat.t then $chat.c else null end),
      ($cfg.colors | plovik_switch(true)), ($cfg.log_limits | plovik_switch(true)), $chat.t, $chat.ttl
    ] | join("\u001f")
  end end'

plovik_transcript "$input"
plovik_config_args
plovik_run "$PLOVIK_TRANSCRIPT" "${PLOVIK_CONFIG_ARGS[@]}" "$PLOVIK_JQ_LIB $STATUS_FILTER"
if [ "$PLOVIK_OUT" = noinput ]; then
    printf '%s\n' 'Plovik status line: no status input from Claude Code'
    exit 0
fi
plovik_fields
now=${PLOVIK_FIELDS[0]} level=${PLOVIK_FIELDS[1]} k=${PLOVIK_FIELDS[2]} away=${PLOVIK_FIELDS[3]}
model=${PLOVIK_FIELDS[4]} dollars=${PLOVIK_FIELDS[5]} five=${PLOVIK_FIELDS[6]} seven=${PLOVIK_FIELDS[7]}
five_read=${PLOVIK_FIELDS[8]} seven_read=${PLOVIK_FIELDS[9]} session=${PLOVIK_FIELDS[10]} ctx=${PLOVIK_FIELDS[11]}
colors=${PLOVIK_FIELDS[12]} log_limits=${PLOVIK_FIELDS[13]} reply_t=${PLOVIK_FIELDS[14]} ttl=${PLOVIK_FIELDS[15]}
# A time in seconds and a level, or something went wrong.
case $now in '' | *[!0-9]*) level= ;; esac
case $level in
    ok | amber | red | unreadable) ;;
    *)
        printf '%s\n' 'Plovik status line: something went wrong reading this chat'
        exit 0
        ;;
esac

if [ "$colors" = true ]; then
    off=$'\e[0m' red=$'\e[31m'
    case $level in ok) ink=$'\e[32m' ;; amber) ink=$'\e[33m' ;; *) ink=$red ;; esac
else
    off= red= ink=
fi
case $level in
    ok) size="● ${k}K" ;;
    amber) size="● AMBER ${k}K: finish this task, then hand off" ;;
    red) size="● RED ${k}K: write a hand-off, then /clear" ;;
esac
if [ "$level" = unreadable ]; then
    size='Plovik cannot read this chat log'
else
    size=$ink$size$off
    # Past a day, the time away is written in days.
    if [ -n "$away" ]; then
        if [ "$away" -ge 1440 ]; then away="$((away / 1440))d"; else away="${away}m"; fi
        size+="$red | saved chat expired ($away): next reply re-saves… Hand off instead?$off"
    fi
fi
limits=
[ -z "$five" ] || limits="5h $five%"
[ -z "$seven" ] || limits+="${limits:+ · }7d $seven%"
line=
for part in "$model" "$size" "$dollars" "$limits"; do
    [ -z "$part" ] || line+="${line:+ | }$part"
done
printf '%s\n' "$line"

# The newest reply for the guard, which runs before each prompt: while that reply is recent, the guard lets the
# message through without reading the log (see plovik_reply_note). Written on every call, so that the note is
# newer than the log as long as nothing was written to the log after this call read it.
plovik_reply_note
if [ -n "$PLOVIK_NOTE" ] && [ -n "$reply_t" ]; then
    [ -d "$PLOVIK_STATE" ] || mkdir -p "$PLOVIK_STATE" 2>/dev/null
    printf '%s %s %s\n' "$reply_t" "$ttl" "$PLOVIK_TRANSCRIPT" 2>/dev/null >"$PLOVIK_NOTE"
fi

record=
if [ "$log_limits" = true ] && [ -n "$five$seven" ]; then
    record="{\"t\":$now${session:+,\"session\":$session}${five_read:+,\"five_hour\":$five_read}"
    record+="${seven_read:+,\"seven_day\":$seven_read}${ctx:+,\"ctx\":$ctx}}"
fi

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
