#pragma once

#include <QString>
#include <QTextStream>
#include <functional>
#include <optional>

#include "core/notebook/stimulus_figure.h"

namespace orvex {

struct DescribeRequest {
    QString file;
    QString svg;  // written when not empty
    QString png;  // written when not empty and a renderer is given
    QString pdf;  // the same
    int pngWidth = 1600;
    double widthMm = kFigureWidthMm;  // the figure's printed width
    QString table;                    // "md" or "csv": printed instead of the paragraph
};

// Renders an SVG document to a PNG file `width` pixels wide; false when it cannot.
using PngRenderer = std::function<bool(const QByteArray& svg, const QString& path, int width)>;
// Renders an SVG document, text as text, to a vector PDF of its own size; false when it cannot.
using PdfRenderer = std::function<bool(const QByteArray& svg, const QString& path)>;

// `orvexq7ctl describe`: prints the timing problems as warnings, the paragraph or the table,
// writes the figures. FILE "-" is standard input. Returns the tool's exit status.
int runDescribe(const DescribeRequest& request, QTextStream& out, QTextStream& err,
                const PngRenderer& renderPng = {}, const PdfRenderer& renderPdf = {});

// `orvexq7ctl check`: prints the timing problems of a configuration file, one a line (or as
// one JSON object). Exit status 0 without problems, 12 with.
int runCheck(const QString& file, bool json, QTextStream& out, QTextStream& err);

}  // namespace orvex
