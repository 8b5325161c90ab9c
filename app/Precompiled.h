// Headers nearly every file of the application and its tests pulls in, compiled once per build. Qt's widget headers
// cost most of each file's compile time (under the sanitizers about three quarters of it).
#pragma once

#include <QColor>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QObject>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>
