#include "control_rules.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>

namespace zoda {

namespace {

// Marks a name taken from the tooltip, so a later tooltip replaces it and a name the
// program set itself stays.
constexpr char kNameFromTooltip[] = "zodaNameFromTooltip";

class ControlRulesFilter : public QObject {
public:
    explicit ControlRulesFilter(QObject* parent) : QObject(parent) {
        setObjectName(QStringLiteral("zodaControlRules"));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress:
                return pressFocused(watched, static_cast<QKeyEvent*>(event));
            case QEvent::Polish:
            case QEvent::ToolTipChange:
                nameAfterTooltip(watched);
                return false;
            default:
                return false;
        }
    }

private:
    static bool pressFocused(QObject* watched, QKeyEvent* key) {
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        if (key->modifiers() & ~Qt::KeypadModifier) return false;
        // Only the button that holds the focus; the event on its way up to the parents is
        // theirs.
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || !button->hasFocus() || !button->isEnabled() || !button->isVisible())
            return false;
        // Held down, the key presses once, like Space.
        if (!key->isAutoRepeat()) button->animateClick();
        return true;
    }

    static void nameAfterTooltip(QObject* watched) {
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button) return;
        const QString name = button->accessibleName();
        const bool derived =
            !name.isEmpty() && name == button->property(kNameFromTooltip).toString();
        if (!name.isEmpty() && !derived) return;
        const QString tip = button->toolTip();
        if (tip == name) return;
        button->setAccessibleName(tip);
        button->setProperty(kNameFromTooltip, tip);
    }
};

QPointer<ControlRulesFilter>& installed() {
    static QPointer<ControlRulesFilter> filter;
    return filter;
}

// Called when the application object is made, or at once when the library is loaded into
// a running one (the program loads it after its application exists).
void installControlRules() {
    ControlRules::install();
}

}  // namespace

void ControlRules::install() {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || installed()) return;
    installed() = new ControlRulesFilter(application);
    application->installEventFilter(installed());
}

Q_COREAPP_STARTUP_FUNCTION(installControlRules)

}  // namespace zoda
