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
IFS= read -r -d '' input
# A slash command goes through whatever the chat: told apart here, it costs no process at all.
pattern='^[[:space:]]*\{[[:space:]]*("[^"\\]*"[[:space:]]*:[[:space:]]*"[^"\\]*"[[:space:]]*,[[:space:]]*)*"prompt"[[:space:]]*:[[:space:]]*"[[:space:]]*/'
[[ $input =~ $pattern ]] && exit 0
. "$here/plovik-lib.sh" 2>/dev/null || exit 0
plovik_have_jq || exit 0

GUARD_FILTER='
($input | try fromjson catch null) as $in
| ($cfgtext | plovik_config) as $cfg
| ($in | plovik_member("prompt") | plovik_text // "") as $prompt
| if ($in | type) != "object" or $cfg.guard == "off" or ($prompt | test("^\\s*/")) then "pass" else
  plovik_chat as $chat
  | if $chat.more then "more" else
  (now | floor) as $now
  | (if $chat.t == null then null else ($now - $chat.t) / 60 end) as $away
  | if $away == null or $chat.ctx <= $cfg.comeback_k * 1000 or $away <= $chat.ttl then "pass" else
    ($away | floor) as $idle
    | plovik_write_price($prices; $chat.model; $chat.ttl; $chat.ctx) as $price
    | ("this chat holds \($chat.ctx | plovik_k)K tokens and you have been away \($idle | plovik_minutes), longer"
       + " than its saved copy lasts (\($chat.ttl | plovik_minutes)), so ") as $why
    | (if $price == null then "" else ": about \($chat.ctx * $price / 1000000 | plovik_money)" end) as $cost
    | ({systemMessage: ("Plovik: " + $why + "this reply re-saves all of it" + $cost
                        + ". Next time, ask for a hand-off note, then /clear.")} | tojson) as $warning
    | if $cfg.guard == "warn" then "warn\n\($warning)" else
      # A window under a minute would stop every message of the chat for good: it counts as one minute.
      ([$cfg.guard_window_min, 1] | max) as $window
      | ($in.session_id // $in.transcript_path // "" | tostring) as $chatId
      | ($note | try fromjson catch null) as $stop
      | if ($stop | type) == "object" and $stop.chat == $chatId and ($stop.t | type) == "number"
           and $now >= $stop.t and $now - $stop.t <= $window * 60
        then "resend"
        # The block, which holds the whole prompt, comes last: the shell splits the short lines off its front.
        # The window in minutes, at most about ten years, for clearing older notes.
        else "block\n\([$window, 5256000] | min)\n" + ({chat: $chatId, t: $now} | tojson) + "\n" + $warning + "\n"
          + ({decision: "block",
              reason: ("Plovik stopped this message: " + $why + "the next reply re-saves all of it" + $cost + ".\n"
                       + "Cheaper: ask for a hand-off note, then /clear and go on in a fresh chat.\n"
                       + "To go ahead anyway, send it again within \($window | plovik_minutes).\n\n"
                       + "Your message:\n" + $prompt)} | tojson)
        end
      end
    end
  end end'

plovik_transcript "$input"
plovik_config_args
# One stop note per chat, named by Claude Code's session id; an input without a plain one shares a note.
pattern='"session_id"[[:space:]]*:[[:space:]]*"([A-Za-z0-9_-]{1,128})"'
if [[ $input =~ $pattern ]]; then note=$PLOVIK_STATE/guard-stop-${BASH_REMATCH[1]}.json; else note=$PLOVIK_STATE/guard-stop.json; fi
if [ -f "$note" ]; then note_args=(--rawfile note "$note"); else note_args=(--arg note ""); fi
if [ -f "$PLOVIK_PRICES" ]; then price_args=(--rawfile prices "$PLOVIK_PRICES"); else price_args=(--arg prices ""); fi
# The input goes to jq on its standard input: as an argument, a long prompt could pass the system's limit on
# one argument's length (128 KiB on Linux) and slip through unguarded.
plovik_run "$PLOVIK_TRANSCRIPT" --rawfile input /dev/stdin "${PLOVIK_CONFIG_ARGS[@]}" "${note_args[@]}" "${price_args[@]}" \
    "$PLOVIK_JQ_LIB $GUARD_FILTER"
out=$PLOVIK_OUT
action=${out%%$'\n'*}
case $action in
    warn)
        printf '%s\n' "${out#*$'\n'}"
        ;;
    resend)
        rm -f "$note" 2>/dev/null
        ;;
    block)
        # Stop only when the note that lets the next message through is in place; otherwise just warn.
        rest=${out#*$'\n'}
        window=${rest%%$'\n'*}
        rest=${rest#*$'\n'}
        stop=${rest%%$'\n'*}
        rest=${rest#*$'\n'}
        warning=${rest%%$'\n'*}
        decision=${rest#*$'\n'}
        temporary=$note.$$
        if { [ -d "$PLOVIK_STATE" ] || mkdir -p "$PLOVIK_STATE"; } 2>/dev/null &&
            printf '%s\n' "$stop" 2>/dev/null >"$temporary" && mv -f "$temporary" "$note" 2>/dev/null; then
            printf '%s\n' "$decision"
            # Notes of other chats older than the window can let nothing through any more.
            case $window in
                '' | *[!0-9]*) ;;
                *) find "$PLOVIK_STATE" -maxdepth 1 -name 'guard-stop*.json' -mmin "+$window" -delete 2>/dev/null ;;
            esac
        else
            rm -f "$temporary" 2>/dev/null
            printf '%s\n' "$warning"
        fi
        ;;
esac
exit 0
