#pragma once

#include <QString>
#include <QTextStream>
#include <functional>
#include <optional>

namespace orvex {

struct DescribeRequest {
    QString file;
    QString svg;  // written when not empty
    QString png;  // written when not empty and a renderer is given
    int pngWidth = 1600;
    QString table;  // "", "md" or "csv": printed after the paragraph
};

// Renders an SVG document to a PNG file `width` pixels wide; false when it cannot.
using PngRenderer = std::function<bool(const QByteArray& svg, const QString& path, int width)>;

// `orvexq7ctl describe`: prints the paragraph (and the table), writes the figures. Returns the
// tool's exit status.
int runDescribe(const DescribeRequest& request, QTextStream& out, QTextStream& err,
                const PngRenderer& renderPng = {});

}  // namespace orvex
