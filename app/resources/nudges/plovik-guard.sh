#!/bin/bash
# plovik-guard.sh: Plovik's comeback guard, run by Claude Code before each prompt (a UserPromptSubmit hook).
# Installed by Plovik; an update replaces it.
#
# Claude Code keeps a saved copy of a chat for an hour, sometimes five minutes (the log tells which). Coming
# back after it expired, the next reply re-saves the whole chat: the single most expensive moment in a chat.
# When that is about to happen in a chat above "comeback_k", the guard stops the message once ("guard":
# "block-once"; a message sent within "guard_window_min" minutes after goes through) or only warns ("warn").
# Slash commands always go through.
#
# Plain output of this hook would go into the chat and cost tokens, so the guard prints nothing but the JSON
# fields Claude Code shows to the user: "decision": "block" with its "reason", or "systemMessage". On any error
# of its own it lets the message through, silently.

case ${BASH_SOURCE[0]} in
    */*) here=${BASH_SOURCE[0]%/*} ;;
    *) here=. ;;
esac
# Claude Code writes the input into a pipe, from which "read -d ''" takes one byte per system call; -N reads it in
# blocks. The input is read whole only when it is short: a pasted document makes a prompt of several MB, and
# reading it into the shell, matching patterns over it or decoding it in jq would cost seconds (bash's regex
# alone keeps a state for every character). Claude Code writes the prompt last, after a few plain fields (the
# chat's id, its log's path, the folder): the guard needs those and the prompt's head, to tell a slash command.
# So a long input is stood in for by its fields before the prompt and the prompt's first 4096 characters and
# "…", which is also what a stop quotes back of such a prompt; the rest is drained from the pipe unread (Claude
# Code's writer must not meet a closed pipe).
IFS= read -r -N 16384 input
if [ "${#input}" -ge 16384 ]; then
    # The fields before the prompt, plain strings; then the prompt's text up to a whole character or escape.
    pattern='^[[:space:]]*\{[[:space:]]*("[^"\\]*"[[:space:]]*:[[:space:]]*"[^"\\]*"[[:space:]]*,[[:space:]]*)*"prompt"[[:space:]]*:[[:space:]]*"'
    text='^([^"\\]|\\u[0-9A-Fa-f]{4}|\\[^u])*'
    if [[ $input =~ $pattern ]] && prefix=${BASH_REMATCH[0]} && prompt=${input:${#prefix}:4096} && [[ $prompt =~ $text ]]; then
        prompt=${BASH_REMATCH[0]}
        # A high surrogate whose low half was cut off is no character.
        surrogate='(^|[^\\])(\\\\)*\\u[dD][89abAB][0-9A-Fa-f]{2}$'
        [[ $prompt =~ $surrogate ]] && prompt=${prompt%??????}
        input="$prefix$prompt…\"}"
        trap 'exec cat >/dev/null 2>&1' EXIT
    else
        # Any other shape is read whole, and jq decodes it.
        while IFS= read -r -N 1048576 chunk; do input+=$chunk; done
        input+=$chunk
    fi
fi
# A slash command goes through whatever the chat: told apart here, it costs no process at all.
pattern='^[[:space:]]*\{[[:space:]]*("[^"\\]*"[[:space:]]*:[[:space:]]*"[^"\\]*"[[:space:]]*,[[:space:]]*)*"prompt"[[:space:]]*:[[:space:]]*"[[:space:]]*/'
[[ $input =~ $pattern ]] && exit 0
. "$here/plovik-lib.sh" 2>/dev/null || exit 0

# Most messages are sent while the chat's saved copy still lasts, and the status line, which Claude Code runs
# after every reply, has noted the newest reply (plovik_reply_note): then the message goes through without
# reading the log or starting jq. A reply at most five minutes old means no saved copy has expired, whatever
# was written to the log since (five minutes is the shortest a copy lasts, and a newer reply is only more
# recent); when the note is newer than the log, nothing was written since, and the note's own time and length
# decide. Everything else, and a note that is not for this chat's log, goes the long way.
plovik_transcript "$input"
plovik_reply_note
if [ -n "$PLOVIK_NOTE" ] && [ -n "$PLOVIK_TRANSCRIPT" ] && [ -n "${EPOCHSECONDS:-}" ] &&
    IFS=' ' read -r t ttl path 2>/dev/null <"$PLOVIK_NOTE" && [ "$path" = "$PLOVIK_TRANSCRIPT" ] &&
    [[ $t =~ ^[0-9]{1,15}$ && $ttl =~ ^[0-9]{1,4}$ ]]; then
    away=$((EPOCHSECONDS - 10#$t))
    if [ "$away" -le 300 ] || { [ "$PLOVIK_NOTE" -nt "$PLOVIK_TRANSCRIPT" ] && [ "$away" -le $((10#$ttl * 60)) ]; }; then
        exit 0
    fi
fi
plovik_have_jq || exit 0

# What every call works out: "pass", "more" (see plovik_run), or for a big chat whose saved copy has expired,
# the chat as plovik_chat gives it with the time now and the minutes away, as JSON.
GUARD_FILTER='
[$input | fromjson? | objects][0] as $in
| ($cfgtext | plovik_config) as $cfg
| if $in == null or $cfg.guard == "off" or [$in.prompt | strings | _match_impl("^\\s*/"; null; true)][0] then "pass" else
  plovik_chat as $chat
  | if $chat.more then $chat.more else
  (now | floor) as $now
  | (if $chat.t then ($now - $chat.t) / 60 else null end) as $away
  | if $away <= $chat.ttl or $chat.c <= ($cfg.comeback_k | plovik_whole(100)) * 1000 then "pass"
    else $chat + {now: $now, away: ($away | floor)} | tojson end
  end end'

# What a stop or a warning needs, worked out from that chat ($chat) only when it comes to one. The fields, in
# order: what to do ("warn", "resend" or "block"; anything else lets the message through), the time now, the
# chat's size in thousands of tokens, the minutes away, the minutes its saved copy lasts, the dollars of the
# re-save (empty without a price), the minutes within which a message sent again goes through, those minutes
# for clearing older notes, the chat's id (JSON) and the prompt (JSON).
#
# plovik_write_price: a cache write of $ctx tokens on $model, in dollars a million, for a saved copy of $ttl
# minutes, from the table that Plovik wrote beside the scripts at install ($prices, the text of prices.json;
# Claude Code hands no estimate to hooks). The longest matching prefix wins, the earliest among equals;
# nothing (null) for a model the table lacks.
GUARD_ACT_FILTER='
def plovik_write_price($model; $ttl; $ctx):
    reduce ($prices | fromjson? | arrays[] | objects | select((.prefix | strings) as $p | $model | strings | startswith($p))) as $e
        (null; if . == null or (.prefix | length) < ($e.prefix | length) then $e else . end)
    | [(if $ttl == 5 then .cacheWrite5m? else .cacheWrite1h? end | numbers)
       * (if (.tierAbove | type) == "number" and (.aboveMultiplier | type) == "number" and $ctx > .tierAbove
          then .aboveMultiplier else 1 end)][0];

[$input | fromjson? | objects][0] as $in
| ($cfgtext | plovik_config) as $cfg
# A window under a minute would stop every message of the chat for good: it counts as one minute.
| ([$cfg.guard_window_min | plovik_whole(10), 1] | max) as $window
| ($in.session_id // $in.transcript_path // "" | tostring) as $chatId
| [$note | fromjson? | objects][0] as $stop
| [ if $cfg.guard == "off" then "pass" elif $cfg.guard == "warn" then "warn"
    elif ($stop.t | type) == "number" and $stop.chat == $chatId and $chat.now >= $stop.t and $chat.now - $stop.t <= $window * 60
    then "resend" else "block" end,
    $chat.now, ($chat.c / 1000 | floor), $chat.away, $chat.ttl,
    (plovik_write_price($chat.m; $chat.ttl; $chat.c) | if . then $chat.c * . / 1000000 | plovik_money else null end),
    $window, ([$window, 5256000] | min), ($chatId | tojson), ([$in.prompt | strings][0] // "" | tojson)
  ] | join("\u001f")'

plovik_config_args
# A long prompt goes to jq on its standard input: as an argument, it could pass the system's limit on one
# argument's length and slip through unguarded (see plovik_run).
plovik_run "$PLOVIK_TRANSCRIPT" "${PLOVIK_CONFIG_ARGS[@]}" "$PLOVIK_JQ_LIB $GUARD_FILTER"
case $PLOVIK_OUT in
    '{'*) ;;
    *) exit 0 ;;
esac
# A big chat whose saved copy has expired: rare, so that filter is compiled (a second start of jq) only then,
# and every other call compiles the small one above.
# One stop note per chat, named by Claude Code's session id; an input without a plain one shares a note.
# (plovik_reply_note has read the session id.)
if [ -n "$PLOVIK_SESSION" ]; then note=$PLOVIK_STATE/guard-stop-$PLOVIK_SESSION.json; else note=$PLOVIK_STATE/guard-stop.json; fi
if [ -f "$note" ]; then note_args=(--rawfile note "$note"); else note_args=(--arg note ""); fi
if [ -f "$PLOVIK_PRICES" ]; then price_args=(--rawfile prices "$PLOVIK_PRICES"); else price_args=(--arg prices ""); fi
PLOVIK_OUT=$(jq -nr --rawfile input /dev/stdin --argjson chat "$PLOVIK_OUT" "${PLOVIK_CONFIG_ARGS[@]}" "${note_args[@]}" \
    "${price_args[@]}" "$PLOVIK_JQ_LIB $GUARD_ACT_FILTER" <<<"$input" 2>/dev/null)
plovik_fields
case ${PLOVIK_FIELDS[0]} in
    warn | resend | block) ;;
    *) exit 0 ;;
esac
now=${PLOVIK_FIELDS[1]} k=${PLOVIK_FIELDS[2]} window=${PLOVIK_FIELDS[6]} keep=${PLOVIK_FIELDS[7]}
chat=${PLOVIK_FIELDS[8]} prompt=${PLOVIK_FIELDS[9]}
# Past a day, the time away is written in whole days.
case ${PLOVIK_FIELDS[3]} in
    '' | *[!0-9]*) away="${PLOVIK_FIELDS[3]} minutes" ;;
    *)
        if [ "${PLOVIK_FIELDS[3]}" -lt 1440 ]; then
            plovik_minutes "${PLOVIK_FIELDS[3]}"
            away=$PLOVIK_MINUTES
        elif [ "${PLOVIK_FIELDS[3]}" -lt 2880 ]; then
            away="1 day"
        else
            away="$((PLOVIK_FIELDS[3] / 1440)) days"
        fi
        ;;
esac
plovik_minutes "${PLOVIK_FIELDS[4]}"
why="this chat holds ${k}K tokens and you have been away $away, longer than its saved copy lasts ($PLOVIK_MINUTES), so "
cost=${PLOVIK_FIELDS[5]:+: about ${PLOVIK_FIELDS[5]}}
# Only the prompt can hold what JSON escapes, and jq wrote it as JSON: the texts around it need none.
warning="{\"systemMessage\":\"Plovik: ${why}this reply re-saves all of it$cost. Next time, ask for a hand-off note, then /clear.\"}"
case ${PLOVIK_FIELDS[0]} in
    warn)
        printf '%s\n' "$warning"
        ;;
    resend)
        rm -f "$note" 2>/dev/null
        ;;
    block)
        plovik_minutes "$window"
        decision="{\"decision\":\"block\",\"reason\":\"Plovik stopped this message: ${why}the next reply re-saves all of it$cost.\\n"
        decision+="Cheaper: ask for a hand-off note, then /clear and go on in a fresh chat.\\n"
        decision+="To go ahead anyway, send it again within $PLOVIK_MINUTES.\\n\\nYour message:\\n${prompt:1:-1}\"}"
        # Stop only when the note that lets the next message through is in place; otherwise just warn.
        temporary=$note.$$
        if { [ -d "$PLOVIK_STATE" ] || mkdir -p "$PLOVIK_STATE"; } 2>/dev/null &&
            printf '{"chat":%s,"t":%s}\n' "$chat" "$now" 2>/dev/null >"$temporary" && mv -f "$temporary" "$note" 2>/dev/null; then
            printf '%s\n' "$decision"
            # Notes of other chats older than the window can let nothing through any more, nor can reply notes
            # older than an hour, the longest a saved copy lasts; a note's temporary copy more than a minute old was
            # left by a guard stopped halfway.
            case $keep in
                '' | *[!0-9]*) ;;
                *) find "$PLOVIK_STATE" -maxdepth 1 \( -name 'guard-stop*.json' -mmin "+$keep" -o -name 'reply-*.txt' -mmin +60 \
                    -o -name 'guard-stop*.json.*' -mmin +1 \) -delete 2>/dev/null ;;
            esac
        else
            rm -f "$temporary" 2>/dev/null
            printf '%s\n' "$warning"
        fi
        ;;
esac
exit 0
