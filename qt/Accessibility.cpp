#include "qt/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QCoreApplication>
#include <QHash>
#include <QKeySequence>
#include <QPointer>

namespace {

QString withoutMnemonic(QString text)
{
    // "&Start(F2)" reads "Start(F2)"; "&&" is a literal ampersand.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&'))
            text.remove(i, 1);
    }
    return text;
}

// The menu bar itself: its children are the items it reads, not every
// action on it.
class TMenuBarAccessible : public QAccessibleWidget {
public:
    explicit TMenuBarAccessible(TStatusMenuBar *bar) : QAccessibleWidget(bar, QAccessible::MenuBar)
    {
    }

    int childCount() const override { return bar()->ReadItems().size(); }

    QAccessibleInterface *child(int index) const override
    {
        const QList<QAction *> items = bar()->ReadItems();
        if (index < 0 || index >= items.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(items[index]);
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        return bar()->ReadItems().indexOf(qobject_cast<QAction *>(child->object()));
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QPoint at = bar()->mapFromGlobal(QPoint(x, y));
        for (QAction *item : bar()->ReadItems()) {
            if (bar()->actionGeometry(item).contains(at))
                return QAccessible::queryAccessibleInterface(item);
        }
        return nullptr;
    }

private:
    TStatusMenuBar *bar() const { return static_cast<TStatusMenuBar *>(widget()); }
};

// One item of the menu bar: Start, a number, or a label (asked for only
// directly, since the bar does not list it).
class TMenuBarItemAccessible : public QAccessibleInterface,
                               public QAccessibleActionInterface
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    ,
                               public QAccessibleAttributesInterface
#endif
{
public:
    TMenuBarItemAccessible(QAction *item, TStatusMenuBar *bar) : item_(item), bar_(bar) {}

    bool isValid() const override { return item_ && bar_; }
    QObject *object() const override { return item_; }
    QWindow *window() const override
    {
        return bar_ ? bar_->window()->windowHandle() : nullptr;
    }

    QAccessibleInterface *parent() const override
    {
        return bar_ ? QAccessible::queryAccessibleInterface(bar_.data()) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        switch (t) {
        case QAccessible::Name:
            return bar_->ReadName(item_);
        case QAccessible::Accelerator:
            return bar_->IsCommand(item_) ? item_->shortcut().toString(QKeySequence::NativeText)
                                          : QString();
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = bar_->actionGeometry(item_);
        return r.isEmpty() ? QRect() : QRect(bar_->mapToGlobal(r.topLeft()), r.size());
    }

    QAccessible::Role role() const override
    {
        return isValid() && bar_->IsCommand(item_) ? QAccessible::MenuItem
                                                   : QAccessible::StaticText;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        if (!bar_->isVisible() || !item_->isVisible())
            s.invisible = true;
        if (!item_->isEnabled())
            s.disabled = true;
        if (bar_->IsCommand(item_)) {
            if (bar_->activeAction() == item_)
                s.focused = true;
        } else {
            s.readOnly = true;
        }
        return s;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // Only a command can be pressed; a number or a label offers nothing.
        if (type == QAccessible::ActionInterface && isValid() && bar_->IsCommand(item_))
            return static_cast<QAccessibleActionInterface *>(this);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        if (type == QAccessible::AttributesInterface)
            return static_cast<QAccessibleAttributesInterface *>(this);
#endif
        return nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        // As a click on it: nothing while it is greyed.
        if (name == pressAction() && isValid() && item_->isEnabled())
            item_->trigger();
    }
    QStringList keyBindingsForAction(const QString &name) const override
    {
        if (name != pressAction() || !isValid() || item_->shortcut().isEmpty())
            return {};
        return {item_->shortcut().toString(QKeySequence::NativeText)};
    }

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // The live-region attributes of the web, which AT-SPI carries as object
    // attributes: a score read politely, a time not read unasked.
    QList<QAccessible::Attribute> attributeKeys() const override
    {
        if (!isValid() || bar_->IsCommand(item_))
            return {};
        return {QAccessible::Attribute::Custom};
    }
    QVariant attributeValue(QAccessible::Attribute key) const override
    {
        if (key != QAccessible::Attribute::Custom || !isValid() || bar_->IsCommand(item_))
            return {};
        const QString live = bar_->Spoken(item_) == TSpoken::Politely ? QStringLiteral("polite")
                                                                      : QStringLiteral("off");
        return QVariant::fromValue(QHash<QString, QString>{
            {QStringLiteral("live"), live},
            {QStringLiteral("container-live"), live},
            {QStringLiteral("atomic"), QStringLiteral("true")},
        });
    }
#endif

private:
    QPointer<QAction> item_;
    QPointer<TStatusMenuBar> bar_;
};

QAccessibleInterface *windowPartAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("TStatusMenuBar"))
        return new TMenuBarAccessible(static_cast<TStatusMenuBar *>(object));
    if (className == QLatin1String("QAction")) {
        auto *item = static_cast<QAction *>(object);
        if (auto *bar = qobject_cast<TStatusMenuBar *>(item->parent()))
            return new TMenuBarItemAccessible(item, bar);
        return nullptr;
    }
    if (className == QLatin1String("TImage"))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Graphic);
    return nullptr;
}

// Before any window exists, so that no part of one is ever read through
// Qt's own interfaces first.
void installWindowPartAccessible()
{
    QAccessible::installFactory(windowPartAccessible);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installWindowPartAccessible)

TStatusMenuBar::TStatusMenuBar(QWidget *parent) : QMenuBar(parent) {}

void TStatusMenuBar::ReadAsOne(QAction *label, QAction *number, TSpoken spoken)
{
    numbers_.append({number, label, spoken});
}

const TStatusMenuBar::TNumber *TStatusMenuBar::numberOf(const QAction *item) const
{
    for (const TNumber &n : numbers_) {
        if (n.number == item)
            return &n;
    }
    return nullptr;
}

bool TStatusMenuBar::isLabel(const QAction *item) const
{
    for (const TNumber &n : numbers_) {
        if (n.label == item)
            return true;
    }
    return false;
}

QList<QAction *> TStatusMenuBar::ReadItems() const
{
    QList<QAction *> items;
    for (QAction *item : actions()) {
        if (!isLabel(item))
            items.append(item);
    }
    return items;
}

QString TStatusMenuBar::ReadName(const QAction *item) const
{
    if (const TNumber *n = numberOf(item))
        return n->label->text().trimmed() + QLatin1Char(' ') + item->text().trimmed();
    return withoutMnemonic(item->text()).trimmed();
}

bool TStatusMenuBar::IsCommand(const QAction *item) const
{
    return !numberOf(item) && !isLabel(item);
}

TSpoken TStatusMenuBar::Spoken(const QAction *item) const
{
    const TNumber *n = numberOf(item);
    return n ? n->spoken : TSpoken::OnRequest;
}

void NotifyNameChanged(QAction *item)
{
    QAccessibleEvent changed(item, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    const auto *bar = qobject_cast<TStatusMenuBar *>(item->parent());
    if (bar && bar->Spoken(item) == TSpoken::Politely) {
        QAccessibleAnnouncementEvent said(item, bar->ReadName(item));
        said.setPoliteness(QAccessible::AnnouncementPoliteness::Polite);
        QAccessible::updateAccessibility(&said);
    }
#endif
}

void NotifyEnabledChanged(QAction *item)
{
    QAccessible::State changed;
    changed.disabled = true;
    QAccessibleStateChangeEvent event(item, changed);
    QAccessible::updateAccessibility(&event);
}
