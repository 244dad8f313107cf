/*
 * Limits the images of a text document to a given width and keeps their proportions. It works from
 * each image's natural size, not its present one, so a later call with a larger width lets images
 * grow again.
 */
#include "app/helpfit.h"

#include <QImage>
#include <QPixmap>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <algorithm>
#include <vector>

namespace velmora {

namespace {

// The resource may be held as encoded bytes, an image or a pixmap. Otherwise the size returned is
// invalid, which counts as empty, and the caller skips that image.
QSize NaturalSize(QTextDocument* doc, const QString& name) {
    const QVariant r = doc->resource(QTextDocument::ImageResource, QUrl(name));
    if (r.typeId() == QMetaType::QByteArray) return QImage::fromData(r.toByteArray()).size();
    if (r.canConvert<QImage>()) {
        const QImage img = r.value<QImage>();
        if (!img.isNull()) return img.size();
    }
    if (r.canConvert<QPixmap>()) return r.value<QPixmap>().size();
    return {};
}

}  // namespace

void FitImagesToWidth(QTextDocument* doc, double maxWidth) {
    if (!doc || maxWidth < 16) return;
    struct Change {
        int position, length;
        QTextImageFormat format;
    };
    // Changes are collected first because setting a format alters the fragments being walked.
    // Formats do not change the text length, so the stored positions stay right.
    std::vector<Change> changes;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.charFormat().isImageFormat()) continue;
            QTextImageFormat img = f.charFormat().toImageFormat();
            const QSize natural = NaturalSize(doc, img.name());
            if (natural.isEmpty()) continue;
            // An 800 x 600 image at a maxWidth of 400 becomes 400 x 300; at 1000 it returns to 800
            // x 600.
            const double w = std::min<double>(natural.width(), maxWidth);
            if (std::abs(img.width() - w) < 0.5) continue;
            img.setWidth(w);
            img.setHeight(natural.height() * w / natural.width());
            changes.push_back({f.position(), f.length(), img});
        }
    for (const Change& c : changes) {
        QTextCursor cur(doc);
        cur.setPosition(c.position);
        cur.setPosition(c.position + c.length, QTextCursor::KeepAnchor);
        cur.setCharFormat(c.format);
    }
}

}  // namespace velmora
