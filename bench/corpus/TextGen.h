#pragma once

#include "bench/corpus/JsonOut.h"
#include "bench/corpus/Rng.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace plovik::corpus {

enum class Lang { typescript, python, go, rust, cpp };

// What a shell command prints, to pick the shape of its output.
enum class OutputKind { tests, build, gitStatus, gitLog, diff, grep, listing, json, plain };

enum class ImageFormat { png, jpeg };

// Made-up text of the kinds a coding chat carries: prose, source code, shell output, base64 images.
// The bulk writers put about `bytes` bytes of text, already escaped, straight into a JSON string that
// the caller has opened; the small helpers return plain text for the caller to escape.
class TextGen {
public:
    explicit TextGen(Rng& rng) : m_rng(rng) {}

    void prose(JsonOut& out, size_t bytes);
    void code(JsonOut& out, size_t bytes, Lang lang);
    // Source as the Read tool returns it: a line number and a tab before each line.
    void numberedCode(JsonOut& out, size_t bytes, Lang lang, int64_t firstLine);
    void commandOutput(JsonOut& out, size_t bytes, OutputKind kind, Lang lang);
    // Random base64 characters; a multiple of 4 of them, no padding.
    void base64(JsonOut& out, size_t chars);
    // The base64 text of an image: a real PNG or JPEG header giving width and height, then random data.
    void image(JsonOut& out, size_t chars, ImageFormat format, int64_t width, int64_t height);

    std::string sentence(int minWords, int maxWords);
    std::string words(int count);
    std::string noun();
    std::string verb();
    std::string identifier();
    std::string hex(int digits);
    std::string uuid();
    // "msg_01" + 22 characters, the shape of API message, request and tool-call ids.
    std::string apiId(std::string_view prefix);
    std::string codeLine(Lang lang);
    // Writes an escaped pattern with its placeholders filled in ($i identifier, $n noun, $N Noun, $v verb,
    // $V Verb, $d small number, $D large number, $c a few words, $p a source path, $e the extension,
    // $h short hex, $T a type name, $$ a dollar sign).
    void expand(JsonOut& out, std::string_view pattern, Lang lang);
    std::string expanded(std::string_view pattern, Lang lang);

private:
    void word(JsonOut& out);
    void outputLine(JsonOut& out, OutputKind kind, Lang lang);

    Rng& m_rng;
};

std::string_view extension(Lang lang);

}  // namespace plovik::corpus
