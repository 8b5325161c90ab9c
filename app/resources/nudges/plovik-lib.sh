# plovik-lib.sh: what Plovik's status line and comeback guard for Claude Code share. Installed by Plovik
# beside them in the plovik folder of Claude Code's folder, with nudge.json (the thresholds, read on every
# run, so a change applies from the next message), prices.json (the cache-write prices of the app's price
# table, written at install) and state/ (the guard's note for each chat, the limit readings).
#
# Each process started costs several milliseconds, and jq most of all, so a call starts jq once and as little
# else as it can: the log's end is cut by tail, and the shell's own tests and reads do the rest.
#
# Both scripts need jq; without it, or when anything here fails, they fall back to saying little rather
# than getting in the way. Numbers are worked out and printed by jq, never by the shell's printf, whose
# decimal point follows the locale.

case ${BASH_SOURCE[0]} in
    */*) PLOVIK_DIR=${BASH_SOURCE[0]%/*} ;;
    *) PLOVIK_DIR=. ;;
esac
PLOVIK_CONFIG=$PLOVIK_DIR/nudge.json
PLOVIK_STATE=$PLOVIK_DIR/state
PLOVIK_PRICES=$PLOVIK_DIR/prices.json

plovik_have_jq() { command -v jq >/dev/null 2>&1; }

# Sets PLOVIK_TRANSCRIPT to the chat log named by "transcript_path" in the JSON text $1. A path without
# escapes is read from the text directly, which spares a second start of jq; any other is left to jq.
plovik_transcript() {
    local pattern='"transcript_path"[[:space:]]*:[[:space:]]*"([^"\\]*)"'
    if [[ $1 =~ $pattern ]]; then
        PLOVIK_TRANSCRIPT=${BASH_REMATCH[1]}
    else
        PLOVIK_TRANSCRIPT=$(printf '%s' "$1" | jq -r '.transcript_path | strings' 2>/dev/null)
    fi
}

# Sets PLOVIK_CONFIG_ARGS to the jq arguments that hand nudge.json over as $cfgtext (empty when missing).
plovik_config_args() {
    if [ -f "$PLOVIK_CONFIG" ]; then
        PLOVIK_CONFIG_ARGS=(--rawfile cfgtext "$PLOVIK_CONFIG")
    else
        PLOVIK_CONFIG_ARGS=(--arg cfgtext "")
    fi
}

# How much of a chat log's end is read first: the newest main-chat reply is nearly always in it. When it is
# not (a helper agent has been writing for a while), the read goes sixteen times further back, and so on, so a
# call costs what lies after that reply, never the whole of a long chat.
PLOVIK_WINDOW=262144

# Runs jq over the end of the chat log $1 with the arguments that follow (options, then the filter), the JSON
# text $input on its standard input, and sets PLOVIK_OUT to what it prints. The filter reads the log's lines
# with plovik_chat, which prints "more" alone when the window held no main-chat reply and the log goes further
# back. A missing log (a chat without replies yet) gives no lines; anything but a regular file gives the line
# "plovik-unreadable": a folder cannot be read, and a pipe or a device could make the script wait for ever.
plovik_run() {
    local log=$1 window=$PLOVIK_WINDOW
    shift
    while :; do
        if [ -z "$log" ] || [ ! -e "$log" ]; then
            PLOVIK_OUT=$(jq -nrR --argjson window 0 "$@" /dev/null <<<"$input" 2>/dev/null)
        elif [ ! -f "$log" ] || [ ! -r "$log" ]; then
            PLOVIK_OUT=$(jq -nrR --argjson window 0 "$@" <(printf 'plovik-unreadable\n') <<<"$input" 2>/dev/null)
        else
            # One byte past the window tells a log that was cut from one that fitted whole.
            PLOVIK_OUT=$(jq -nrR --argjson window "$window" "$@" <(exec tail -c "$((window + 1))" -- "$log" 2>/dev/null) \
                <<<"$input" 2>/dev/null)
        fi
        [ "$PLOVIK_OUT" = more ] && [ "$window" -lt 1099511627776 ] || return 0
        window=$((window * 16))
    done
}

# jq definitions both scripts use.
PLOVIK_JQ_LIB='
# A token count as the app reads one from a log: a number cut toward zero, a Boolean as 1 or 0, and 0 for
# anything else, a number beyond the signed 64-bit range and NaN (which jq reads, JSON does not) included.
def plovik_n:
    if type == "number" then (if . > -9223372036854775808 and . < 9223372036854775808 then (if . < 0 then ceil else floor end) else 0 end)
    elif type == "boolean" then (if . then 1 else 0 end)
    else 0 end;
def plovik_number: if type == "number" and (isnan | not) then . else null end;
def plovik_text: if type == "string" then . else null end;
def plovik_member($key): if type == "object" then .[$key] else null end;
def plovik_whole($default):
    if type == "number" then (if . < 0 then ceil else floor end)
    elif type == "boolean" then (if . then 1 else 0 end)
    else $default end;
def plovik_switch($default):
    if type == "number" then . != 0 elif type == "boolean" then . else $default end;

# nudge.json as Plovik reads it: each key on its own, a missing or mistyped one giving its default. A file
# holding NaN is not JSON to the app, so it gives the defaults here too.
def plovik_config:
    (try fromjson catch null)
    | (if type == "object" and all(.. | numbers; isnan | not) then . else {} end) as $c | {
        amber_k: ($c.amber_k | plovik_whole(100)),
        red_k: ($c.red_k | plovik_whole(150)),
        comeback_k: ($c.comeback_k | plovik_whole(100)),
        guard: (if $c.guard == "warn" or $c.guard == "off" then $c.guard else "block-once" end),
        guard_window_min: ($c.guard_window_min | plovik_whole(10)),
        idle_warn: ($c.idle_warn | plovik_switch(true)),
        colors: ($c.colors | plovik_switch(true)),
        log_limits: ($c.log_limits | plovik_switch(true))
    };

# A log line time ("2026-02-12T21:03:34.112Z", an offset such as "+02:00", or none for UTC) in seconds.
def plovik_time:
    try (capture("^(?<d>[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2})(\\.[0-9]+)?(?<z>Z|[+-][0-9]{2}:[0-9]{2})?$")
        | ((.d + "Z") | fromdateiso8601)
          - (if .z == null or .z == "Z" then 0
             else (if .z[0:1] == "-" then -1 else 1 end) * ((.z[1:3] | tonumber) * 3600 + (.z[4:6] | tonumber) * 60) end))
    catch null;

# One reply of the main chat from a parsed log line, or nothing. As in the app, a line needs a readable time
# to count; the lines of a helper agent (a sidechain) and progress lines quoting its replies are not the chat.
def plovik_reply:
    select(type == "object" and .type == "assistant" and .isSidechain != true
           and (.message | type) == "object" and (.message.usage | type) == "object" and (.message.usage | length) > 0
           and .message.model != "<synthetic>")
    | (.timestamp | if type == "string" then plovik_time else null end) as $t
    | select($t != null)
    | .message.usage as $u
    | ($u.cache_creation | if type == "object" then .ephemeral_1h_input_tokens else 0 end | plovik_n) as $w1h
    | { ctx: (($u.input_tokens | plovik_n) + ($u.cache_read_input_tokens | plovik_n) + ($u.cache_creation_input_tokens | plovik_n)),
        write: ($u.cache_creation_input_tokens | plovik_n), write1h: $w1h, t: $t,
        model: (.message.model | plovik_text) };

# The chat from the lines at the end of its log that plovik_run hands over: the size of its newest main-chat
# reply ("ctx": input + cache read + cache write), the time and model of that reply, and how long the saved
# copy lasts ("ttl", minutes): 60, or 5 when the newest cache write was for five minutes only. "unreadable" when
# the log could not be read; "more" when the window was cut and held no reply. The lines are read newest first
# and only until both replies are found; only lines that mention "usage" are decoded.
def plovik_chat:
    [inputs] as $lines
    | ($window > 0 and ($lines | map(utf8bytelength + 1) | add // 0) > $window - 8) as $cut
    # The first line of a cut window is a piece of a line.
    | (if $cut then 1 else 0 end) as $first
    | ([ label $done
         | foreach ((range($lines | length - 1; $first - 1; -1) | $lines[.]
                     | select(contains("\"usage\"")) | try fromjson catch null | plovik_reply), null) as $r
             ({reply: null, write: null, end: false};
              if $r == null then .end = true
              else (if .reply == null then .reply = $r else . end)
                   | (if .write == null and $r.write > 0 then .write = $r else . end) end;
              if .end or (.reply != null and .write != null) then ., break $done else empty end) ][0]) as $found
    | { unreadable: ($lines == ["plovik-unreadable"]),
        more: ($cut and $found.reply == null),
        found: ($found.reply != null),
        ctx: ($found.reply.ctx // 0), t: $found.reply.t, model: $found.reply.model,
        ttl: (if $found.write == null or $found.write.write1h > 0 then 60 else 5 end) };

# Thousands of tokens, cut down: 149,999 tokens is 149K.
def plovik_k: ./1000 | floor;

# Dollars with two decimals: 1.444 gives "$1.44", -2.5 "-$2.50". Beyond 2^53 cents, which a double no longer
# counts one by one (and where the "%" of jq would overflow), whole dollars as jq writes them.
def plovik_money:
    if isnan then null
    elif . < 0 then "-" + (-. | plovik_money)
    else (. * 100 | round) as $cents
      | if $cents >= 9007199254740992 then "$\(floor)"
        else "$\(($cents / 100) | floor)." + ($cents % 100 | tostring | if length < 2 then "0" + . else . end) end
    end;

# What one million tokens of cache write cost on a model, for the lifetime of its saved copy, from the price
# table that Plovik wrote beside the scripts at install ($table, the text of prices.json; Claude Code hands
# no estimate to hooks). The longest matching prefix wins, the earliest among equals; nothing for a model
# the table lacks.
def plovik_write_price($table; $model; $ttl; $ctx):
    ($table | try fromjson catch null | if type == "array" then . else [] end)
    | reduce (.[] | select(type == "object" and (.prefix | type) == "string" and ($model | type) == "string"
                           and (.prefix as $p | $model | startswith($p)))) as $e
        (null; if . == null or ($e.prefix | length) > (.prefix | length) then $e else . end)
    | if . == null then null
      else (if $ttl == 5 then .cacheWrite5m else .cacheWrite1h end) as $rate
        | if ($rate | type) != "number" then null
          else $rate * (if (.tierAbove | type) == "number" and (.aboveMultiplier | type) == "number" and $ctx > .tierAbove
                        then .aboveMultiplier else 1 end) end end;

# Minutes away as the status line shows them: "75m"; past a day, whole days: "144d".
def plovik_away: if . >= 1440 then "\(. / 1440 | floor)d" else "\(.)m" end;

# "a minute", "75 minutes"
def plovik_minutes: if . == 1 then "1 minute" else "\(.) minutes" end;
'
