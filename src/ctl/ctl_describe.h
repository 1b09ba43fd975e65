#pragma once

#include <QString>
#include <QTextStream>
#include <functional>
#include <optional>

#include "core/notebook/stimulus_figure.h"

namespace orvex {

class Instrument;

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

// `orvexq7ctl check`: prints the timing problems of a configuration file, then what exceeds
// its envelope, one a line (or as one JSON object); says on `err` when no envelope is set.
// Exit status 13 with breaches, else 12 with problems, else 0.
int runCheck(const QString& file, bool json, QTextStream& out, QTextStream& err);
// The settings beyond their envelope, one a line, and that nothing was sent; "" when none.
QString envelopeRefusal(const Instrument& settings);

}  // namespace orvex
