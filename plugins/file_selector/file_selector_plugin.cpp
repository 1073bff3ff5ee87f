/*
 * Shows Qt's open-file dialog as an application-modal window and awaits its finished signal inside
 * a coroutine. nameFilters turns the type groups into the dialog's filter strings. openFile
 * centres the dialog over the registrar's top-level window when that window is visible. It then
 * returns the first selected file, or nothing.
 */
#include "file_selector_plugin.h"

#include <qcoro/qcorosignal.h>

#include <QFileDialog>
#include <QRegularExpression>
#include <QWidget>
#include <memory>

#include "engine/plugin_registrar.h"

namespace zoda::plugins {

namespace {

// The dialog is still inside its own finished signal when the wait ends.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

}  // namespace

FileSelectorPlugin::FileSelectorPlugin(engine::PluginRegistrar* registrar)
    : FileSelectorChannel(registrar), registrar_(registrar) {}

// Example: {"Images", {".png", " *.jpg", ""}} gives "Images (*.png *.jpg)". A group left with no
// usable extension offers "*", and a blank label is replaced by the patterns themselves.
QStringList FileSelectorPlugin::nameFilters(const QList<TypeGroup>& groups) {
    QStringList filters;
    for (const TypeGroup& group : groups) {
        QStringList patterns;
        for (QString extension : group.extensions) {
            extension = extension.trimmed();
            while (extension.startsWith(u'*') || extension.startsWith(u'.')) extension.remove(0, 1);
            // A filter's own syntax characters would break the group apart.
            extension.remove(QRegularExpression(QStringLiteral("[\\s();]")));
            // Inner spaces are removed rather than splitting the extension: "tar gz" becomes the
            // pattern "*.targz".
            if (!extension.isEmpty()) patterns << QStringLiteral("*.") + extension;
        }
        if (patterns.isEmpty()) patterns << QStringLiteral("*");
        const QString label = group.label.trimmed().isEmpty() ? patterns.join(u' ') : group.label;
        filters << QStringLiteral("%1 (%2)").arg(label, patterns.join(u' '));
    }
    return filters;
}

QCoro::Task<std::optional<QString>> FileSelectorPlugin::openFile(QList<TypeGroup> acceptedTypes,
                                                                 QString initialDirectory,
                                                                 QString confirmButtonText) {
    // Owned here rather than by the window, so closing the window cannot delete it under us.
    std::unique_ptr<QFileDialog, DeleteLater> dialog(
        new QFileDialog(nullptr, QString(), initialDirectory));
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    // Without filters the dialog keeps its default of any file, which is what an empty
    // acceptedTypes asks for.
    if (const QStringList filters = nameFilters(acceptedTypes); !filters.isEmpty())
        dialog->setNameFilters(filters);
    if (!confirmButtonText.isEmpty()) dialog->setLabelText(QFileDialog::Accept, confirmButtonText);
    // Only a visible window is used for centring; otherwise the dialog keeps its default position.
    if (QWidget* window = registrar_ ? registrar_->topLevelWindow() : nullptr) {
        if (window->isVisible())
            dialog->move(window->geometry().center() - dialog->rect().center());
    }

    dialog->open();
    // open() returns at once, and the coroutine resumes with the finished code. The unique_ptr
    // keeps the dialog alive for selectedFiles and defers its deletion until after the signal
    // returns.
    const int result = co_await qCoro(dialog.get(), &QDialog::finished);
    const QStringList chosen = dialog->selectedFiles();
    // A rejected dialog or an empty selection gives nullopt. ExistingFile mode allows a single
    // file, so the first entry is the pick.
    if (result != QDialog::Accepted || chosen.isEmpty()) co_return std::nullopt;
    co_return chosen.first();
}

}  // namespace zoda::plugins

void FileSelectorPluginRegisterWithRegistrar(zoda::engine::PluginRegistrar* registrar) {
    registrar->publish(zoda::plugins::kFileSelectorChannel,
                       new zoda::plugins::FileSelectorPlugin(registrar));
}
