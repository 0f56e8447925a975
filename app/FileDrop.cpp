#include "app/FileDrop.h"

#include <QFile>
#include <QMimeData>
#include <QUrl>

std::optional<std::string> DroppedFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls())
        return std::nullopt;
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return std::nullopt;
    const QString path = urls.front().toLocalFile();
    if (path.isEmpty())
        return std::nullopt;
    // The file's name in the file system's bytes, as the file dialog gives it.
    return QFile::encodeName(path).toStdString();
}
