#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace zoda::plugins {

inline const QString kFileSelectorChannel = QStringLiteral("plugins.zoda/file_selector");

// A group of file types the open dialog offers as one filter, e.g. "Images" with
// {"png", "jpg"}.
struct TypeGroup {
    QString label;
    QStringList extensions;

    bool operator==(const TypeGroup&) const = default;
};

// The desktop's open-file dialog.
class FileSelectorChannel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Lets the user pick one existing file. acceptedTypes empty: any file. Empty
    // initialDirectory or confirmButtonText: the dialog's own. Nothing when the user cancels.
    virtual QCoro::Task<std::optional<QString>> openFile(QList<TypeGroup> acceptedTypes,
                                                         QString initialDirectory,
                                                         QString confirmButtonText) = 0;
};

}  // namespace zoda::plugins
