#pragma once

#include <stdexcept>
#include <string>

namespace plovik {

// Failures that end an operation. what() is the exact text the system shows after its lead-in.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file could not be opened, read or written; keeps the path and the system's message apart.
class FileError : public Error {
public:
    FileError(std::string path, std::string message)
        : Error(message), m_path(std::move(path)), m_message(std::move(message)) {}
    const std::string& path() const { return m_path; }
    const std::string& systemMessage() const { return m_message; }

private:
    std::string m_path;
    std::string m_message;
};

// A stored JSON value (a column of the store, a settings value) that does not decode.
class DecodeError : public Error {
public:
    using Error::Error;
};

// A database operation failed; keeps SQLite's extended result code and, where the file system failed, the system's
// error number (0 when there is none or it is not known). what() is SQLite's message.
class StoreError : public Error {
public:
    StoreError(int code, const std::string& message, int systemError = 0)
        : Error(message), m_code(code), m_systemError(systemError) {}
    int code() const { return m_code; }
    int systemError() const { return m_systemError; }

private:
    int m_code;
    int m_systemError;
};

}  // namespace plovik
