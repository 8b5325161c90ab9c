# plovik-lib.sh: what Plovik's status line and comeback guard for Claude Code share. Installed by Plovik
# beside them in the plovik folder of Claude Code's folder, with nudge.json (the thresholds, read on every
# run, so a change applies from the next message), prices.json (the cache-write prices of the app's price
# table, written at install) and state/ (the guard's note for each chat, the limit readings).
#
# Claude Code waits for these scripts on every reply and every prompt, so a call must stay near the cost of
# starting bash and jq once. Where the time goes:
# - Each process started costs several milliseconds: a call starts jq once and tail once, and nothing else on
#   its common path; the shell's own tests, reads and string operations do the rest.
# - jq 1.6 compiles its filter on every start, and the compile costs in proportion to the filter's size: tens
#   of milliseconds for a few hundred lines, more than reading the log. So the filters are kept small: jq
#   decodes the JSON and works out the numbers, and the shell puts the texts together.
# - A log's end is cut by tail, so a call costs the same on a long chat as on a short one.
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

# Sets PLOVIK_SESSION to the session id in the JSON input $input when it is a plain one (letters, digits, "_"
# and "-", at most 128), otherwise to nothing. The length is checked apart: a bounded repetition in the pattern
# would cost bash's regex compiler more than all the rest of a call's own work.
plovik_session() {
    local pattern='"session_id"[[:space:]]*:[[:space:]]*"([A-Za-z0-9_-]+)"'
    if [[ $input =~ $pattern ]] && [ "${#BASH_REMATCH[1]}" -le 128 ]; then PLOVIK_SESSION=${BASH_REMATCH[1]}; else PLOVIK_SESSION=; fi
}

# Sets PLOVIK_NOTE to the file in which the status line keeps the newest reply of the chat whose JSON input is
# $input, named by its session id, or to nothing when the input has no plain session id. The note is one line:
# the reply's time in seconds, how long its saved copy lasts in minutes, and the chat log's path.
plovik_reply_note() {
    plovik_session
    PLOVIK_NOTE=${PLOVIK_SESSION:+$PLOVIK_STATE/reply-$PLOVIK_SESSION.txt}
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
# not (a helper agent has been writing for a while), the read goes sixteen times further back, and so on up to
# PLOVIK_WINDOW_MAX, so a call costs what lies after that reply, never the whole of a long chat; past that the
# chat's size is unknown, as for a log that cannot be read.
PLOVIK_WINDOW=262144
PLOVIK_WINDOW_MAX=67108864
# How many reads plovik_run makes at most before it gives the size up as unknown.
PLOVIK_READS_MAX=8

# Runs jq over the end of the chat log $1 with the arguments that follow (options, then the filter) and the JSON
# text $input as $input, and sets PLOVIK_OUT to the answer it prints. The input goes as an argument when it is
# surely within the system's limit on one argument's length (128 KiB on Linux; a character takes up to 4 bytes),
# and otherwise on a descriptor of its own, which costs a temporary file or pipe. The filter reads the log with
# plovik_chat, and prints what that says when it says "more" (plovik_chat tells the reading that follows). A
# missing log (a chat without replies yet) gives no lines; anything but a regular file gives none either, and a
# window of -1, which plovik_chat reports as unreadable: a folder cannot be read, and a pipe or a device could
# make the script wait for ever.
#
# jq runs once, as a coprocess, however many reads a call takes: a start of jq costs as much as the rest of a
# call. Each read is written to it as a line saying how to take it (the window, whether older lines may hold a
# reply, how many lines come before those passed over, how many lines a read of only those asks for, the end of the oldest line passed over), the lines, and
# $mark, a random text that no line of a log ends with (the last line of a read may lack its line feed, so the
# mark goes on its end). After each read jq prints one line: "more..." or the answer.
#
# The first read, and the common path, is the last PLOVIK_WINDOW bytes (one byte more tells a log that was cut
# from one that fitted whole). A line too long to be a reply (an image or a file that Claude read, a pasted
# screenshot: several MB) is passed over without jq reading it: tail finds where it starts by counting lines
# from the end (a scan for line ends, not a read of the line), and the next read takes the $count lines before
# it ($skip lines from the end are passed over) and the start of what follows, cut by head after $window bytes,
# so that two processes do it. When the log holds fewer lines than that read asks for, tail hands over lines
# already passed over too: plovik_chat tells that by the end of the oldest line passed over ($fp), and takes the
# lines before it, the log's first. When those lines do not fit ("retry"), they are read from the newest, the last
# $window bytes of them: the lines passed over are dropped by count, each line cut to 1 MiB first, so that a long
# one costs a pass through a pipe and no more. Such a read that holds fewer lines than asked ($want) and was not
# cut began at the log's start. A read of the lines before that begins as the log does (its first line, read by
# the shell, goes with it) is most likely the whole of a short log ("again"): all but the lines passed over are
# read from the log's start by head, which reads past the long line without handing it on. (Were it a longer log
# whose line repeats the first, that read is still right, only longer.)
plovik_run() {
    local log=$1 window=$PLOVIK_WINDOW mode=end skip=0 count=16 fp= reads=0 more n long end jq in out first
    local mark=$'\036'$RANDOM$RANDOM$RANDOM$RANDOM$RANDOM
    shift
    if [ -z "$log" ] || [ ! -e "$log" ]; then
        window=1e18 mode=none
    elif [ ! -f "$log" ] || [ ! -r "$log" ]; then
        window=-1 mode=none
    fi
    if [ "${#input}" -lt 32768 ]; then
        coproc PLOVIK_JQ { exec jq -nrR --unbuffered --arg mark "$mark" --arg input "$input" "$@" 2>/dev/null; }
    else
        coproc PLOVIK_JQ { exec jq -nrR --unbuffered --arg mark "$mark" --rawfile input /dev/fd/3 "$@" 3<<<"$input" 2>/dev/null; }
    fi
    jq=$PLOVIK_JQ_PID
    # Copies of its pipes, and bash's own closed: bash closes those as soon as it sees jq end, which may be before
    # the answer is read, and jq must see its input end once this function is done with it, whatever it printed.
    exec {in}>&"${PLOVIK_JQ[1]}" {out}<&"${PLOVIK_JQ[0]}"
    local coin=${PLOVIK_JQ[1]} coout=${PLOVIK_JQ[0]}
    exec {coin}>&- {coout}<&-
    # jq may end without reading (a slash command goes through unread), and head ends before tail has written all:
    # a write then fails quietly rather than ending the script.
    trap '' PIPE
    while :; do
        {
            case $mode in
                end)
                    printf '%s\037false\0370\0370\037\n' "$window"
                    tail -c "$((window + 1))" -- "$log" ;;
                before)
                    printf '%s\037true\037%s\0370\037%s\n' "$window" "$count" "$fp"
                    [ -n "${first+set}" ] || IFS= read -r -n 4096 first <"$log"
                    printf '%s\n' "$first"
                    tail -n "$((skip + count))" -- "$log" | head -c "$((window + 1))" ;;
                lines)
                    printf '%s\037true\0370\037%s\037%s\n' "$window" "$count" "$fp"
                    tail -n "$((skip + count))" -- "$log" | cut -b -1048577 | head -n "-$skip" | tail -c "$((window + 1))" ;;
                start)
                    printf '%s\037false\0370\0370\037\n' "$window"
                    head -n "-$skip" -- "$log" | tail -c "$((window + 1))" ;;
                none)
                    printf '%s\037false\0370\0370\037\n' "$window" ;;
            esac
            printf '%s\n' "$mark"
        } 2>/dev/null >&"$in"
        IFS= read -r -u "$out" PLOVIK_OUT || break
        # "more", then how many lines from the end this read passed over, whether it passed over the long line at
        # its start, and the end of its oldest line passed over; or "more" and "again" when the read held lines
        # passed over before, "retry" when the lines before those passed over did not fit.
        case $PLOVIK_OUT in
            more$'\037'*) ;;
            *) break ;;
        esac
        IFS=$'\037' read -r more n long end <<<"$PLOVIK_OUT"
        reads=$((reads + 1))
        if [ "$n" = again ]; then
            mode=start
        elif [ "$n" = retry ]; then
            mode=lines
        elif [ "$mode" = before ]; then
            skip=$((skip + n)) count=$((count * 4))
        elif [ "$mode" = end ] && [ "$long" = false ]; then
            # Helper lines filled the window, or it cut a line that may be a reply: a window sixteen times as long.
            window=$((window * 16))
            skip=$n
        else
            # A long line passed over, or lines before one: the lines before those.
            if [ "$mode" = end ]; then
                mode=before skip=0 window=$PLOVIK_WINDOW
            elif [ "$n" = 0 ]; then
                window=$((window * 4))  # a cut line, longer than the read, that may be a reply
            else
                count=$((count * 4))
            fi
            skip=$((skip + n))
        fi
        [ -n "$end" ] && fp=$end
        if [ "$window" -gt "$PLOVIK_WINDOW_MAX" ] || [ "$reads" -ge "$PLOVIK_READS_MAX" ]; then
            window=-1 mode=none
        fi
    done
    exec {in}>&- {out}<&-
    wait "$jq" 2>/dev/null
    trap - PIPE
    return 0
}

# Splits PLOVIK_OUT at the unit separators that the filters put between their fields into PLOVIK_FIELDS. No
# field holds one: jq writes control characters in JSON texts as escapes, and the model name loses them.
plovik_fields() {
    IFS=$'\037' read -r -d '' -a PLOVIK_FIELDS <<<"$PLOVIK_OUT"
    [ "${#PLOVIK_FIELDS[@]}" = 0 ] || PLOVIK_FIELDS[-1]=${PLOVIK_FIELDS[-1]%$'\n'}
}

# "1 minute", "75 minutes"
plovik_minutes() {
    if [ "$1" = 1 ]; then PLOVIK_MINUTES="1 minute"; else PLOVIK_MINUTES="$1 minutes"; fi
}

# jq definitions both scripts use. Only those a filter calls are compiled, but every line here is read on
# every start, so their comments are the shell's, outside the text. They are written for jq 1.6's compile cost,
# which grows with every step of a filter (about 0.1M instructions each, as each step is checked against every
# builtin), as much as for reading: one "?" around a whole decoding rather than a type test at each step, few
# branches, and the C builtins (_match_impl, strptime, explode) rather than those written in jq (capture, test,
# splits, range/3).

# A token count as the app reads one from a log: a number cut toward zero, true as 1, and 0 for anything
# else, a number beyond the signed 64-bit range and NaN (which jq reads, JSON does not) included. No type
# test is needed: jq orders null, Booleans and NaN below every number, strings, arrays and objects above.
PLOVIK_JQ_LIB='
def plovik_n:
    if . > -9223372036854775808 and . < 9223372036854775808 then trunc elif . == true then 1 else 0 end;'

# A value of nudge.json: a number cut toward zero, a Boolean as 1 or 0, $default for anything else; a switch:
# a number is on unless 0, a Boolean as it is.
PLOVIK_JQ_LIB+='
def plovik_whole($default):
    if type == "number" then trunc elif type == "boolean" then (if . then 1 else 0 end) else $default end;
def plovik_switch($default):
    if type == "number" then . != 0 elif type == "boolean" then . else $default end;'

# nudge.json as Plovik reads it, each key on its own, a missing or mistyped one giving its default (taken where it
# is used). Anything but a JSON object gives the defaults, and so does a file holding NaN, which is not JSON to the
# app.
PLOVIK_JQ_LIB+='
def plovik_config: [fromjson? | objects | select(all(.. | numbers; isnan | not))][0];'

# A number the status input holds at the path f, or null: NaN (the one number unequal to itself) and the wrong
# types count as missing.
PLOVIK_JQ_LIB+='
def plovik_number(f): [f? | numbers | select(. == .)][0];'

# A log line time ("2026-02-12T21:03:34.112Z", an offset such as "+02:00", or none for UTC) in seconds, or
# nothing; an error for anything but a string. The groups: the time of day, the fraction, the offset, its sign,
# hours and minutes. Without an offset those are null, and null + "0" is "0": hours and minutes are read
# tenfold.
PLOVIK_JQ_LIB+='
def plovik_time:
    _match_impl("^([0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2})(\\.[0-9]+)?(Z|([+-])([0-9]{2}):([0-9]{2}))?$"; null; false)[0].captures
    | (.[0].string + "Z" | fromdateiso8601?)
      - (if .[3].string == "-" then -1 else 1 end) * ((.[4].string + "0" | tonumber) * 360 + (.[5].string + "0" | tonumber) * 6);'

# One reply of the main chat from a parsed log line, nothing, or an error (which the caller takes for nothing:
# a line of another shape, a message or usage that is no object). As in the app, a line needs a readable time
# to count, and a count below 0 or above a billion makes it no reply (no model's context comes near), as does a
# 1-hour cache write above the whole cache write, the two compared as the app reads them (cut by plovik_n, a
# missing 1-hour part 0); the lines of a helper agent (a sidechain) and progress lines quoting its replies are not
# the chat.
# t: its time, m: its model, c: its size (input + cache read + cache write), ttl: null when it wrote nothing to
# the cache, otherwise whether the copy it saved is for an hour.
PLOVIK_JQ_LIB+='
def plovik_reply:
    select(.type == "assistant" and .isSidechain != true) | (.timestamp | plovik_time) as $t
    | .message | select(.model != "<synthetic>") | .model as $m
    | .usage | select(length > 0)
    | select(all(.input_tokens, .cache_read_input_tokens, .cache_creation_input_tokens, .output_tokens,
                 .cache_creation.ephemeral_1h_input_tokens?, .server_tool_use.web_search_requests? | numbers;
                 . >= 0 and . <= 1000000000))
    | (.cache_creation_input_tokens | plovik_n) as $w
    | ([.cache_creation.ephemeral_1h_input_tokens? | plovik_n] | add // 0) as $h | select($h <= $w)
    | {t: $t, m: $m, c: ([.input_tokens, .cache_read_input_tokens | plovik_n] | add + $w),
       ttl: (if $w > 0 then $h > 0 else null end)};'

# The chat from the reads of its log that plovik_run hands over, as an object: the newest main-chat reply (c: 0
# and no t without one), u: true when the log could not be read ($window < 0), and how long the saved copy lasts
# (ttl, minutes): 60, or 5 when the newest cache write was for five minutes only. When a read held no reply and
# older lines may hold one (the read was cut, or $older), first {more: ...}: the text plovik_run reads to go on
# (see there), and then what the next read gives. The lines are read newest first (the first line of a cut read
# is a piece of a line and is skipped; of a read of the $count lines before those passed over, only those), and
# decoded only while the newest cache write is still missing, only when they mention "usage", and only when they
# are at most 1 MiB long: Claude Code writes a reply as one line per block of it, its usage within the line's
# last few hundred bytes, and no block of a reply comes near 1 MiB (the most a model writes at once, 128K tokens
# of code or text, is some 600 KB of JSON); a longer line is an image, a document or a tool's output. So is the
# cut piece of a line (from its end) that is 64 KiB long and names no usage: that line is passed over whole. (A
# reduce rather than first(): in jq 1.6 a "?" inside first() catches its break, and the lines would all be
# decoded.)
PLOVIK_JQ_LIB+='
def plovik_chat:
    (input | split("\u001f")) as $how
    | ($how[0] | tonumber) as $window | ($how[1] == "true") as $older | ($how[2] | tonumber) as $count
    | ($how[3] | tonumber) as $want | ($how[4:] | join("\u001f")) as $fp
    | (if $older and $count > 0 then input | .[:-4] else null end) as $head
    | [label $read | inputs | if endswith($mark) then (.[:-($mark | length)] | select(. != "")), break $read else . end] as $lines
    | ($lines | length) as $n
    | ([$lines[] | utf8bytelength + 1] | add > $window - 8) as $cut
    | (if $count > 0 and $fp != "" then [$lines[:$count][] | endswith($fp)] | .[[true]][0] else null end) as $first
    | (if $first then $lines[:$first] elif $count > 0 then $lines[:$count] elif $cut then $lines[1:] else $lines end) as $whole
    | ((if $first then null
      elif $count > 0 and $n <= $count then
        {more: (if $n > 0 and ($lines[0] | startswith($head)) then "more\u001fagain" else "more\u001fretry" end)}
      elif $fp != "" and $want == 0 and any(if $count > 0 then $whole[] else $lines[] end; endswith($fp)) then {more: "more\u001fagain"} else null end)
    | if . then . else
      reduce ($whole | .[length - range(1; length + 1)] | select(utf8bytelength <= 1048576 and contains("\"usage\""))) as $line
        ({}; if .ttl != null then . else [($line | fromjson | plovik_reply)?][0] as $r
             | if $r then {r: (.r // $r), ttl: $r.ttl} else . end end)
      | if $window < 0 then {u: true, c: 0, ttl: 60}
        elif .r then .r + {ttl: (if .ttl == false then 5 else 60 end)}
        elif $first or ($want > 0 and ($cut | not) and $n < $want) then {c: 0, ttl: 60}
        elif $count > 0 then {more: ["more", $count, false, ($lines[0] | .[-128:])] | join("\u001f")}
        elif $n > 0 and ($cut or $older) then
          ($cut and ($lines[0] | utf8bytelength >= 1048576 or (utf8bytelength >= 65536 and (contains("\"usage\"") | not)))) as $long
          | (if $cut then $n - 1 else $n end) as $wholeCount
          | {more: ["more", $wholeCount + (if $long then 1 else 0 end), $long,
                    (if $long then $lines[0] elif $wholeCount > 0 then $lines[$n - $wholeCount] else "" end | .[-128:])] | join("\u001f")}
        else {c: 0, ttl: 60} end end)
    | ., (select(.more) | plovik_chat);'

# Dollars with two decimals: 1.444 gives "$1.44", -2.5 "-$2.50". Beyond 2^53 cents, which a double no longer
# counts one by one (and where the "%" of jq would overflow), whole dollars as jq writes them.
PLOVIK_JQ_LIB+='
def plovik_money:
    (fabs * 100 | round) as $cents
    | (if . < 0 then "-$" else "$" end)
      + if $cents >= 9007199254740992 then fabs | floor | tostring
        else ($cents / 100 | floor | tostring) + "." + ($cents % 100 + 100 | tostring | ltrimstr("1")) end;
'
