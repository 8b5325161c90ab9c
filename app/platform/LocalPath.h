#pragma once

#include <QFile>
#include <QString>

#include <exception>
#include <filesystem>

namespace plovik {

// A path as Qt holds it, in the file system's own encoding for the core's file calls.
inline std::filesystem::path localPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// The text of a failure of the core, as the models show it.
inline QString failureText(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

}  // namespace plovik
